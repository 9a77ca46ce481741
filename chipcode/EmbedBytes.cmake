# Writes the bytes of INPUT as the array checkProgramImage() returns, into OUTPUT.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
set(lines "")
set(at 0)
while(at LESS digits)
  string(SUBSTRING "${hex}" ${at} 32 piece)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " piece "${piece}")
  string(STRIP "${piece}" piece)
  string(APPEND lines "    ${piece}\n")
  math(EXPR at "${at} + 32")
endwhile()
file(WRITE ${OUTPUT} "// Made by chipcode/EmbedBytes.cmake from check-program.s.
#include \"CheckProgramImage.h\"

namespace {
const uint8_t image[] = {
${lines}};
} // namespace

std::span<const uint8_t> checkProgramImage() { return image; }
")
