#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pavek::test {

// Runs body as an ordinary user, so that file permissions bind. Run as root (as CI runs), it
// runs in a child that gives the trees (and this process's state directory) to the user
// nobody and drops to it; a failure there fails the calling test. Otherwise it runs here.
void asOrdinaryUser(const std::vector<std::string>& trees, const std::function<void()>& body);

}  // namespace pavek::test
