# cmake -DIN=FILE -DOUT=FILE.cpp -DNAME=ident -P embed.cmake
# Writes FILE's bytes as a C++ array: the page carries its assets inside its code, so it needs
# no file system and no second download.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}.tmp" "// Generated from ${IN} by hosts/web/embed.cmake.\n#include <cstddef>\n\nnamespace spindle::web {\nextern const unsigned char ${NAME}[];\nextern const std::size_t ${NAME}Size;\nalignas(4) const unsigned char ${NAME}[] = {\n${bytes}0};\nconst std::size_t ${NAME}Size = ${size};\n}  // namespace spindle::web\n")
file(RENAME "${OUT}.tmp" "${OUT}")
