#!/usr/bin/env bash
# Fails when a C++ file of the tree is not formatted with the project's .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || scripts/install-deps.sh clang-format
git ls-files '*.cpp' '*.h' | xargs -r clang-format --dry-run -Werror
echo "clang-format: every file formatted"
