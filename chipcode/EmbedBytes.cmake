# Writes the bytes of INPUT as the array FUNCTION() returns (declared in HEADER), into
# OUTPUT; SOURCE names what they were built from.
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
file(WRITE ${OUTPUT} "// Made by chipcode/EmbedBytes.cmake from ${SOURCE}.
#include \"${HEADER}\"

namespace {
const uint8_t image[] = {
${lines}};
} // namespace

std::span<const uint8_t> ${FUNCTION}() { return image; }
")
