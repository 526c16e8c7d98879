# cmake -DIN=file -DOUT=file.cpp -DNAME=symbol -P embed_text.cmake: writes a C++ source that
# defines in namespace pavek `const unsigned char NAME[]`, the bytes of IN, and
# `const std::size_t NAMESize`, their count.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 16 row)
string(REGEX REPLACE "(${row})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}.tmp"
     "// Made from ${IN} by embed_text.cmake.\n#include <cstddef>\nnamespace pavek {\n"
     "extern const unsigned char ${NAME}[];\nextern const std::size_t ${NAME}Size;\n"
     "const unsigned char ${NAME}[] = {\n${bytes}0};\nconst std::size_t ${NAME}Size = ${size};\n"
     "}  // namespace pavek\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
