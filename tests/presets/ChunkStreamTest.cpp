// The chunk stream: exact bytes on disk, payload limits (also against 16-bit
// wrap-around), reading back, tag matching and damaged files.

#include "tests/support/TestDataFolder.h"
#include "presets/BankChunkIO.h"
#include "presets/CCPFileIO.h"

#include <gtest/gtest.h>

namespace lumo::presets {
namespace {

using testing::readBytes;
using testing::TestDataFolder;
using testing::writeBytes;

// Fixture shared by every chunk test: a file object with no settings and one chunk stream attached
// to it. Members are destroyed in reverse order, so the stream and the file go before the data
// folder.
class ChunkStreamTest : public ::testing::Test {
 protected:
  // Creates chunks.bin for binary writing and attaches the stream to it. Text mode would turn each
  // newline of a payload into two bytes, which would break the byte comparisons.
  void openForWriting() { ASSERT_EQ(file->openInDataFolder("chunks.bin", "wb"), 0); ASSERT_EQ(chunks.attach(file.get()), 0); }
  // Puts the given bytes on disk first and only then opens them for reading, so each case controls
  // every byte the stream sees.
  void openForReading(const std::string& bytes) {
    writeBytes(data.file("chunks.bin"), bytes);
    ASSERT_EQ(file->openInDataFolder("chunks.bin", "rb"), 0);
    ASSERT_EQ(chunks.attach(file.get()), 0);
  }
  // The tag and payload are held by the stream until writeChunk emits them, so the three calls
  // must come in this order.
  void writeChunk(const char* tag, const std::string& payload) {
    ASSERT_EQ(chunks.setTag(tag), 0);
    ASSERT_EQ(chunks.setPayload(payload.data(), payload.size()), 0);
    ASSERT_EQ(chunks.writeChunk(), 0);
  }

  TestDataFolder data;
  std::unique_ptr<CCPFileIO> file = CCPFileIO::create(nullptr);
  BankChunkIO chunks;
};

// Each chunk is four tag bytes, a two-byte big-endian length and the payload. For example, 300 is
// 0x012C, so PARV gets the bytes 01 2C, and the empty NBSB payload still writes its six-byte
// header.
TEST_F(ChunkStreamTest, ChunksAreTagBigEndianLengthAndPayload) {
  openForWriting();
  writeChunk("PRST", "Hello");
  writeChunk("BANK ", std::string(10, '\n'));  // five-letter text: tag BANK; no CR in binary files
  writeChunk("NBSB", "");
  writeChunk("PARV", std::string(300, 'v'));
  EXPECT_EQ(file->close(), 0);

  const std::string expected = std::string("PRST\x00\x05Hello", 11) + std::string("BANK\x00\x0A", 6) +
                               std::string(10, '\n') + std::string("NBSB\x00\x00", 6) +
                               std::string("PARV\x01\x2C", 6) + std::string(300, 'v');
  EXPECT_EQ(readBytes(data.file("chunks.bin")), expected);
}

TEST_F(ChunkStreamTest, WrittenChunksReadBackExactly) {
  openForWriting();
  // Holds a zero byte, 0xFF, CR and LF, so that only a byte-exact round trip passes.
  const std::string binary("\x00\xFF\r\n\x7F", 5);
  writeChunk("LUMO", "0000");
  writeChunk("NBPA", "130");
  writeChunk("PARV", binary);
  writeChunk("PARA", std::string(512, 'p'));
  EXPECT_EQ(file->close(), 0);

  ASSERT_EQ(file->openInDataFolder("chunks.bin", "rb"), 0);
  ASSERT_EQ(chunks.attach(file.get()), 0);
  // Reads follow the file order. The tag argument only decides tagMatched; it does not search for
  // a chunk.
  ASSERT_EQ(chunks.readChunk("LUMO"), 0);
  EXPECT_EQ(chunks.tagMatched(), 1);
  EXPECT_EQ(chunks.payloadText(), "0000");
  ASSERT_EQ(chunks.readChunk("NBPA"), 0);
  int32_t count = -1;
  EXPECT_EQ(chunks.payloadInt(&count), 0);
  EXPECT_EQ(count, 130);
  ASSERT_EQ(chunks.readChunk("XXXX"), 0);  // another tag is read all the same
  EXPECT_EQ(chunks.tagMatched(), 0);
  EXPECT_EQ(chunks.payloadText(), binary);
  ASSERT_EQ(chunks.readChunk("PARA"), 0);
  EXPECT_EQ(chunks.payloadText(), std::string(512, 'p'));
  // No bytes are left after the fourth chunk, so a fifth read reports -2.
  EXPECT_EQ(chunks.readChunk("PARA"), -2);  // end of file
}

// Lengths up to 512 are accepted. Cut to 16 bits, 65536 + 3 would read as 3 and size_t(-1) as
// 0xFFFF, so each must be refused with -6 rather than wrapped.
TEST_F(ChunkStreamTest, PayloadsOver512BytesAreRefusedWithoutWrapping) {
  const std::string big(70000, 'b');
  ASSERT_EQ(chunks.setPayload("keep", 4), 0);
  EXPECT_EQ(chunks.setPayload(big.data(), 512), 0);
  // Setting a known four-byte payload again lets the written chunk show that the refused calls
  // below changed nothing.
  ASSERT_EQ(chunks.setPayload("keep", 4), 0);
  for (std::size_t length : {std::size_t(513), std::size_t(65535), std::size_t(65536 + 3), std::size_t(-1)}) {
    SCOPED_TRACE(length);
    EXPECT_EQ(chunks.setPayload(big.data(), length), -6);
  }
  // The refused payloads left the previous one in place.
  openForWriting();
  // There is no setPayload here: the chunk carries whatever payload the stream still holds, which
  // must be "keep" with length 4.
  ASSERT_EQ(chunks.setTag("TEST"), 0);
  ASSERT_EQ(chunks.writeChunk(), 0);
  EXPECT_EQ(file->close(), 0);
  EXPECT_EQ(readBytes(data.file("chunks.bin")), std::string("TEST\x00\x04keep", 10));
}

TEST_F(ChunkStreamTest, DamagedLengthsAreRefusedBeforeAnyCopy) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Two lengths above 512, plus four files cut short inside each part of a chunk; every case must
  // end the read with -2.
  const std::vector<Case> cases = {
      {"length 513", std::string("PARV\x02\x01", 6) + std::string(513, 'z')},
      {"length 65535", std::string("PARV\xFF\xFF", 6) + std::string(600, 'z')},
      {"file ends after the header", std::string("PARV\x00\x05", 6)},
      {"file ends inside the payload", std::string("PARV\x00\x05" "ab", 8)},
      {"file ends inside the length", std::string("PARV\x00", 5)},
      {"file ends inside the tag", "PA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A valid BANK chunk with payload "Keys" comes first in every file, so the damaged chunk
    // always follows a good payload.
    openForReading(std::string("BANK\x00\x04Keys", 10) + c.bytes);
    ASSERT_EQ(chunks.readChunk("BANK"), 0);
    EXPECT_EQ(chunks.readChunk("PARV"), -2);
    // This is true only for the two cases whose high length byte is set (513 is 02 01, 65535 is FF
    // FF). The truncated cases are not checked here.
    if (c.bytes.size() > 6 && c.bytes[4] != 0) {
      // An over-long chunk copied nothing: the last good payload is intact.
      EXPECT_EQ(chunks.payloadText(), "Keys");
    }
    // Closing before the next case lets openForReading rewrite the same file with the new bytes.
    file->close();
  }
}

TEST_F(ChunkStreamTest, TextAndNumberAccessors) {
  // The first payload, " 07", has a leading space and a leading zero and still parses as 7. The
  // second, "x", holds no number.
  openForReading(std::string("NBSB\x00\x03 07", 9) + std::string("NBSB\x00\x01x", 7) +
                 std::string("BANK\x00\x08LongName", 14));
  int32_t count = -1;
  ASSERT_EQ(chunks.readChunk("NBSB"), 0);
  EXPECT_EQ(chunks.payloadInt(&count), 0);
  EXPECT_EQ(count, 7);
  ASSERT_EQ(chunks.readChunk("NBSB"), 0);
  EXPECT_EQ(chunks.payloadInt(&count), 0);
  EXPECT_EQ(count, 7);  // no number: unchanged
  ASSERT_EQ(chunks.readChunk("BANK"), 0);
  // Five bytes take four characters and the terminator, so the eight-letter payload is cut to
  // "Long".
  char small[5];
  EXPECT_EQ(chunks.payloadText(small, sizeof small), 0);
  EXPECT_STREQ(small, "Long");
  EXPECT_EQ(chunks.payloadText(nullptr, 10), -1);
  EXPECT_EQ(chunks.payloadInt(nullptr), -1);
}

// With no file attached, writeChunk and readChunk return -1. Attaching an unopened file changes
// those results to -3 and -2, and flush must simply return.
TEST_F(ChunkStreamTest, AttachingAndMissingArguments) {
  EXPECT_EQ(chunks.attach(nullptr), -1);
  EXPECT_EQ(chunks.writeChunk(), -1);
  EXPECT_EQ(chunks.readChunk("BANK"), -1);
  EXPECT_EQ(chunks.setTag(nullptr), -1);
  EXPECT_EQ(chunks.setPayload(nullptr, 0), -1);

  EXPECT_EQ(chunks.attach(file.get()), -8);  // not open: attached all the same
  EXPECT_EQ(chunks.writeChunk(), -3);
  EXPECT_EQ(chunks.readChunk("BANK"), -2);
  chunks.flush();
}

}  // namespace
}  // namespace lumo::presets
