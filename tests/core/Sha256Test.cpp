// SHA-256 against the NIST examples, including lengths at the padding's edges and input
// added in pieces that cross block boundaries.
#include "Sha256.h"

#include <gtest/gtest.h>

namespace {

struct DigestCase {
    std::string input;
    const char* digest;
};

TEST(Sha256, GivesTheDigestsOfTheStandardsExamples)
{
    const DigestCase cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // 55 and 56 bytes: the length fits in the last block, or needs one more.
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    for (const DigestCase& c : cases)
        EXPECT_EQ(Sha256::hexOf(c.input), c.digest) << c.input.size() << " bytes";
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole)
{
    std::string whole;
    for (int i = 0; i < 300; ++i)
        whole += static_cast<char>(i * 31 + 7);
    Sha256 pieces;
    for (size_t at = 0, size = 1; at < whole.size(); at += size, size = size * 3 % 67 + 1)
        pieces.add(std::string_view(whole).substr(at, size));
    EXPECT_EQ(pieces.hexDigest(), Sha256::hexOf(whole));
}

} // namespace
