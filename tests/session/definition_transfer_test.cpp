// Definition texts exported from and imported into the loopback server over
// TCP: the chunks, their header, compression and character sets.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "entry_session.h"
#include "qx/api/definition_transfer.h"
#include "qx/api/session_config.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "qx/utl/compress.h"
#include "qxtest/rpc_server.h"
#include "qxtest/transfer_store.h"
#include "subprocess.h"

namespace {

using qxtest::TransferStore;

// The response size each session is given. Imports go in chunks of this size less 500, that is
// 3596 bytes.
constexpr int32_t kResponseSize = 4096;

// `text` converted by the system's iconv, a reading of the character sets
// independent of the kit's.
std::string Iconv(const std::string &text, const char *from, const char *to) {
  // iconv_open takes the target set first, then the source.
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // Allows four output bytes per input byte plus 16. The string is cut back afterwards by what
  // iconv left unused.
  std::string out(text.size() * 4 + 16, '\0');
  char *in = const_cast<char *>(text.data());
  size_t inLeft = text.size();
  char *at = out.data();
  size_t outLeft = out.size();
  // A failed conversion is reported, but whatever was converted is still returned.
  EXPECT_NE(iconv(cd, &in, &inLeft, &at, &outLeft), static_cast<size_t>(-1));
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// The text inside a compressed block, expanded by the kit's routine.
std::string Expanded(const std::string &block) {
  char *data = nullptr;
  int length = 0;
  EXPECT_EQ(cmpexpandbuffer(block.data(), static_cast<int>(block.size()), &data, &length), 0);
  // The length bounds the copy, so zero bytes inside the text survive; the kit's buffer is then
  // released with free.
  std::string text(data != nullptr ? data : "", static_cast<size_t>(length));
  std::free(data);
  return text;
}

std::string Contents(FILE *stream) {
  // Flushes pending writes and rewinds, so the whole stream is read from its first byte whatever
  // its position.
  std::fflush(stream);
  std::rewind(stream);
  std::string bytes;
  char block[4096];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, stream)) > 0) bytes.append(block, got);
  return bytes;
}

// The entry fixture's session with the transfer store installed and a
// response size of 4096 bytes.
class DefinitionTransferTest : public qxtest::EntrySessionTest {
 protected:
  // The store is installed before any session starts. The destructor stops the server before
  // store_ is destroyed, so the server cannot reach a store that is being torn down.
  DefinitionTransferTest() { store_.Install(server_.server); }
  ~DefinitionTransferTest() override { server_.server.Stop(); }
  void SetUp() override {
    qxtest::EntrySessionTest::SetUp();
    // Every test starts with the response size at 4096 after the base setup.
    SetResponseSize(kResponseSize);
  }
  void SetResponseSize(int32_t size) {
    QXValueStruct value{};
    value.dataType = static_cast<QXDataType>(2);
    value.value.integerValue = size;
    // Sets session variable 1 to the integer. A refused value fails the test here rather than in a
    // later call.
    ASSERT_EQ(QXSetSessionVariable(&control_, 1, &value, &status_), 0);
  }
  std::vector<TransferStore::Call> Calls() {
    // Copies are taken under the store's lock, so reading them does not race the server's writes.
    std::lock_guard<std::mutex> hold(store_.lock);
    return store_.calls;
  }
  std::string Imported() {
    std::lock_guard<std::mutex> hold(store_.lock);
    return store_.imported;
  }
  int32_t FirstNumber() const {
    // Returns 0 when the status list is empty.
    return status_.numItems > 0 ? status_.statusList[0].messageNum : 0;
  }
  // Exports `items` to a text; null when nothing came.
  int32_t ExportText(std::string *text, const QXStructItemList *items = nullptr) {
    // Default export of one item, type 1 "Form", with no element list.
    QXStructItemStruct one{1, "Form", {0, nullptr}};
    QXStructItemList single{1, &one};
    // The pointer starts non-null, so "<null>" appears only when the call itself writes null.
    char *got = reinterpret_cast<char *>(1);
    int32_t result = QXExport(&control_, items != nullptr ? items : &single, nullptr, 0, nullptr,
                              &got, &status_);
    *text = got != nullptr ? got : "<null>";
    QXHeapFree(got);
    return result;
  }

  TransferStore store_;
};

// Bytes 1 to 255 at random: deflate stores them, so the block grows by
// one byte with each byte of text.
std::string RandomText(size_t size) {
  // The fixed seed gives the same text on every run. Values from 1 to 255 keep zero bytes out, so
  // the text also works as a C string.
  std::mt19937 random(7);
  std::string text(size, '\0');
  for (char &c : text) c = static_cast<char>(1 + random() % 255);
  text[0] = 'x';  // no "#" line, no XML declaration
  return text;
}

TEST_F(DefinitionTransferTest, ImportGoesInChunksOfTheResponseSizeLessFiveHundred) {
  // The text whose block is exactly 10000 bytes.
  std::string text;
  // Searches sizes 9900 to 9999 for a text whose block is exactly 10000 bytes. That fixes the
  // chunks: 3596 + 3596 + 2808 = 10000.
  for (size_t size = 9900; size < 10000 && text.empty(); ++size) {
    std::string candidate = RandomText(size);
    char *block = nullptr;
    int length = 0;
    ASSERT_EQ(cmpcompressbuffer(0, candidate.data(), static_cast<int>(size), &block, &length), 0);
    std::free(block);
    if (length == 10000) text = candidate;
  }
  ASSERT_FALSE(text.empty());
  QXStructItemStruct item{5, "FilterA", {0, nullptr}};
  QXStructItemList items{1, &item};
  // The option 7 and the single item are repeated on every chunk, as the loop below checks.
  ASSERT_EQ(QXImport(&control_, &items, text.c_str(), 7, &status_), 0) << FirstNumber();

  std::vector<TransferStore::Call> calls = Calls();
  ASSERT_EQ(calls.size(), 3u);
  const size_t sizes[] = {3596, 3596, 2808};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls[i].procedure, 35u);
    EXPECT_EQ(calls[i].chunk.size(), sizes[i]);
    EXPECT_EQ(calls[i].lastChunk, i == 2 ? 1u : 0u);
    EXPECT_EQ(calls[i].continuation, static_cast<int32_t>(i));  // copied from the replies
    EXPECT_EQ(calls[i].option, 7u);
    ASSERT_EQ(calls[i].items.size(), 1u);
    EXPECT_EQ(calls[i].items[0].name, "FilterA");
    EXPECT_EQ(calls[i].timeout, 1800u);  // the extra-long time-out
  }
  // From the second chunk on, the request carries the cache id the store handed out.
  EXPECT_EQ(calls[1].cacheId, store_.cacheId);

  // The block the server gathered, read by Python's zlib: the raw deflate
  // stream between the 8-byte head and the CRC-32.
  std::string gathered = Imported();
  // The gathered chunks add up to the whole 10000-byte block.
  ASSERT_EQ(gathered.size(), 10000u);
  qxtest::ProcessResult python = qxtest::RunProcess(
      {"python3", "-c",
       "import sys,zlib; b=sys.stdin.buffer.read(); "
       "sys.stdout.buffer.write(zlib.decompress(b[8:-4], -15))"},
      gathered);
  ASSERT_EQ(python.status, 0);
  EXPECT_TRUE(python.out == text);
}

TEST_F(DefinitionTransferTest, ImportTextTakesTheCharacterSetItNames) {
  const std::string japanese = "\xe6\x97\xa5\xe6\x9c\xac";  // two kanji in UTF-8
  struct Case {
    const char *what;
    const char *serverLocale;
    std::string text;      // as the caller hands it over
    std::string expected;  // as the server receives it, expanded
  } cases[] = {
      {"a char-set line after a # line and an empty line", "en_US.UTF-8",
       Iconv("# exported\n\nchar-set: Shift_JIS\nbegin " + japanese + "\n", "UTF-8", "SHIFT_JIS"),
       "# exported\n\nchar-set: Shift_JIS\nbegin " + japanese + "\n"},
      {"an XML declaration overrides the line", "ja_JP.SJIS",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\nchar-set: Shift_JIS\n" + japanese,
       Iconv("<?xml version=\"1.0\" encoding=\"shift_jis\"?>\nchar-set: Shift_JIS\n" + japanese,
             "UTF-8", "SHIFT_JIS")},
      {"a text in the server's set goes as it is", "en_US.UTF-8",
       "char-set: UTF-8\n" + japanese, "char-set: UTF-8\n" + japanese},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The server locale only takes effect after a restart, so each case ends the session and
    // starts a new one. It then sets the response size again.
    server_.serverLocale = c.serverLocale;
    // A new session asks the server for its locale again.
    QXTermination(&control_, &status_);
    ASSERT_LT(QXInitialization(&control_, &status_), 2);
    SetResponseSize(kResponseSize);
    ASSERT_EQ(QXImport(&control_, nullptr, c.text.c_str(), 0, &status_), 0);
    EXPECT_EQ(Expanded(Imported()), c.expected);
  }
}

TEST_F(DefinitionTransferTest, UnImportSendsTheTextInTheClientSetToItsOwnProcedure) {
  server_.serverLocale = "ja_JP.SJIS";
  const std::string text = "char-set: windows-1252\n\xe6\x97\xa5";  // UTF-8, whatever the line says
  ASSERT_EQ(QXUnImport(&control_, nullptr, text.c_str(), 3, &status_), 0);
  std::vector<TransferStore::Call> calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].procedure, 124u);
  std::lock_guard<std::mutex> hold(store_.lock);
  // Unimport goes to procedure 124, not the import procedure. It converts from the client's UTF-8
  // to the server's Shift_JIS whatever the char-set line names, and leaves the import store empty.
  EXPECT_EQ(Expanded(store_.unimported), Iconv(text, "UTF-8", "SHIFT_JIS"));
  EXPECT_TRUE(store_.imported.empty());
}

TEST_F(DefinitionTransferTest, ImportRefusalsComeBeforeAnyCall) {
  // A temporary file with nothing written to it, for the empty-file case.
  FILE *empty = std::tmpfile();
  struct Case {
    const char *what;
    int32_t responseSize;
    std::function<int32_t(QXControlStruct *, QXStatusList *)> call;
    int32_t number;
  } cases[] = {
      {"a response size of 500", 500,
       [](QXControlStruct *c, QXStatusList *s) { return QXImport(c, nullptr, "text", 0, s); }, 9720},
      {"a negative response size", -1,
       [](QXControlStruct *c, QXStatusList *s) { return QXUnImport(c, nullptr, "text", 0, s); }, 9720},
      {"an empty text", kResponseSize,
       [](QXControlStruct *c, QXStatusList *s) { return QXImport(c, nullptr, "", 0, s); }, 156},
      {"no text", kResponseSize,
       [](QXControlStruct *c, QXStatusList *s) { return QXImport(c, nullptr, nullptr, 0, s); }, 156},
      {"no file", kResponseSize,
       [](QXControlStruct *c, QXStatusList *s) { return QXImportFromFile(c, nullptr, nullptr, 0, s); },
       295},
      {"an empty file", kResponseSize,
       [empty](QXControlStruct *c, QXStatusList *s) { return QXImportFromFile(c, nullptr, empty, 0, s); },
       295},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The response size is set per case. Sizes of 500 and -1 are both refused with 9720.
    SetResponseSize(c.responseSize);
    EXPECT_EQ(c.call(&control_, &status_), 2);
    ASSERT_EQ(status_.numItems, 1u);
    EXPECT_EQ(status_.statusList[0].messageType, QX_MSG_ERROR);
    EXPECT_EQ(FirstNumber(), c.number);
    EXPECT_EQ(server_.server.Calls().size(), 0u);  // not even the first contact
  }
  std::fclose(empty);
}

TEST_F(DefinitionTransferTest, ImportFromFileSendsTheWholeFile) {
  FILE *file = std::tmpfile();
  const std::string text = "begin form\n  name: Demo\nend\n";
  std::fputs(text.c_str(), file);  // read from its start, wherever it stands
  ASSERT_EQ(QXImportFromFile(&control_, nullptr, file, 0, &status_), 0);
  std::fclose(file);
  // The file is read from its start, and the server receives the whole text once expanded.
  EXPECT_EQ(Expanded(Imported()), text);
}

TEST_F(DefinitionTransferTest, ExportOverThreeChunksGivesTheText) {
  const std::string definition = RandomText(9000);
  for (bool compress : {false, true}) {
    SCOPED_TRACE(compress ? "compressed" : "plain");
    {
      std::lock_guard<std::mutex> hold(store_.lock);
      store_.calls.clear();
      store_.exportText = definition;
      store_.compress = compress;
      // A chunk size of a third of the served data plus one forces exactly three replies: two full
      // chunks and a shorter last one.
      store_.chunkSize = store_.ExportData().size() / 3 + 1;
    }
    std::string text;
    ASSERT_EQ(ExportText(&text), 0);
    // In both forms the caller gets the definition behind a "char-set: UTF-8" line.
    EXPECT_TRUE(text == "char-set: UTF-8\n" + definition);
    std::vector<TransferStore::Call> calls = Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].continuation, 0);
    EXPECT_GT(calls[2].continuation, calls[1].continuation);  // the replies' offsets came back
    // Export requests carry the session's response size of 4096.
    EXPECT_EQ(calls[0].responseSize, static_cast<uint32_t>(kResponseSize));
  }
}

TEST_F(DefinitionTransferTest, PlainExportOpensWithTheClientSetAndXmlDoesNot) {
  // No character set given: the session takes the process's, windows-1252
  // in this locale.
  QXTermination(&control_, &status_);
  // An empty charset makes the next initialisation take the process's character set.
  control_.charset[0] = '\0';
  ASSERT_LT(QXInitialization(&control_, &status_), 2);
  SetResponseSize(kResponseSize);
  // The XML declaration is still recognised behind leading spaces. The served text then comes back
  // without a char-set line.
  const std::string xml = "  <?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<form/>\n";
  struct Case {
    std::string served;
    std::string expected;
  } cases[] = {
      {"begin form\nend\n", "char-set: windows-1252\nbegin form\nend\n"},
      {xml, xml},
  };
  for (const Case &c : cases) {
    {
      std::lock_guard<std::mutex> hold(store_.lock);
      store_.exportText = c.served;
    }
    std::string text;
    ASSERT_EQ(ExportText(&text), 0);
    EXPECT_EQ(text, c.expected);
  }
}

TEST_F(DefinitionTransferTest, ExportTimeOutFollowsTheItems) {
  // Ten items, or one item of type 16, give the 1800 time-out; three items of type 1 give 300.
  std::vector<QXStructItemStruct> ten(10, QXStructItemStruct{1, "Form", {0, nullptr}});
  QXStructItemStruct view{16, "Form", {0, nullptr}};
  std::vector<QXStructItemStruct> three(3, QXStructItemStruct{1, "Form", {0, nullptr}});
  struct Case {
    const char *what;
    QXStructItemList items;
    uint32_t timeout;
  } cases[] = {
      {"ten items", {10, ten.data()}, 1800},
      {"one item of type 16", {1, &view}, 1800},
      {"three items of type 1", {3, three.data()}, 300},
  };
  // Any non-empty export text will do, since only the time-out is checked.
  store_.exportText = "x";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    ASSERT_EQ(ExportText(&text, &c.items), 0);
    ASSERT_FALSE(Calls().empty());
    EXPECT_EQ(Calls().back().timeout, c.timeout);
  }
}

TEST_F(DefinitionTransferTest, ExportSendsItemsTagAndLock) {
  QXName elements[2] = {"Status", "Submitter"};
  QXStructItemStruct item{5, "Form", {2, elements}};
  QXStructItemList items{1, &item};
  QXWorkflowLockStruct lock{2, "secret-key"};
  store_.exportText = "x";
  char *text = nullptr;
  ASSERT_EQ(QXExport(&control_, &items, "Tag", 3, &lock, &text, &status_), 0);
  QXHeapFree(text);
  std::vector<TransferStore::Call> calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].items.size(), 1u);
  EXPECT_EQ(calls[0].items[0].type, 5u);
  // The store records each element with its terminating NUL, hence the lengths 7 and 10.
  EXPECT_EQ(calls[0].items[0].elements,
            (std::vector<std::string>{std::string("Status", 7), std::string("Submitter", 10)}));
  EXPECT_EQ(calls[0].displayTag, "Tag");
  EXPECT_EQ(calls[0].vuiType, 3u);
  // The lock type and key reach the server as given.
  EXPECT_EQ(calls[0].lockType, 2);
  EXPECT_EQ(calls[0].lockKey, "secret-key");
  // The caller's list stays as it was.
  EXPECT_STREQ(elements[1], "Submitter");
}

TEST_F(DefinitionTransferTest, DataThatDisagreesWithItsHeaderIsRefusedWith160) {
  const std::string definition = RandomText(3000);
  struct Case {
    const char *what;
    bool compress;
    int64_t announced;
    std::string data;
  } cases[] = {
      {"fewer bytes than announced", false, 3005, ""},
      {"more bytes than announced", false, 10, ""},
      {"a block that does not expand", true, -1, "\x1f\x8c\x02\x00garbage"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard<std::mutex> hold(store_.lock);
      store_.exportText = definition;
      store_.compress = c.compress;
      store_.chunkSize = 1000;
      store_.announcedLength = c.announced;
      store_.dataOverride = c.data;
    }
    std::string text;
    // In every case the export returns 2 with a null text, and 160 is the last status item.
    EXPECT_EQ(ExportText(&text), 2);
    EXPECT_EQ(text, "<null>");
    ASSERT_GE(status_.numItems, 1u);
    EXPECT_EQ(status_.statusList[status_.numItems - 1].messageNum, 160);
  }
}

TEST_F(DefinitionTransferTest, ExportToFileWritesTheTextOnceAndNothingWhenNothingCame) {
  QXStructItemStruct item{1, "Form", {0, nullptr}};
  QXStructItemList items{1, &item};
  struct Case {
    const char *what;
    bool nothing;
    bool emptyLast;
    std::string written;
  } cases[] = {
      {"data", false, false, "char-set: UTF-8\nbegin\n"},
      {"data, then an empty last reply", false, true, "char-set: UTF-8\nbegin\n"},
      {"no data at all", true, false, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard<std::mutex> hold(store_.lock);
      store_.exportText = "begin\n";
      // exportNothing makes the server send no data at all. emptyLastChunk adds an empty final
      // reply after the data.
      store_.exportNothing = c.nothing;
      store_.emptyLastChunk = c.emptyLast;
    }
    FILE *file = std::tmpfile();
    // The call returns 0 even when nothing came. The file then stays empty, and an empty last
    // reply writes nothing twice.
    EXPECT_EQ(QXExportToFile(&control_, &items, nullptr, 0, nullptr, file, &status_), 0);
    EXPECT_EQ(Contents(file), c.written);
    std::fclose(file);
  }
}

TEST_F(DefinitionTransferTest, ExportToAStreamThatCannotBeWrittenGives301WithTheSystemText) {
  std::string path = workDir_.path() + "/read-only.txt";
  std::ofstream(path) << "";
  // The stream is opened only for reading, so each write to it fails. The call returns 2 with 301
  // and a non-empty appended text.
  FILE *file = std::fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  QXStructItemStruct item{1, "Form", {0, nullptr}};
  QXStructItemList items{1, &item};
  store_.exportText = "begin\n";
  EXPECT_EQ(QXExportToFile(&control_, &items, nullptr, 0, nullptr, file, &status_), 2);
  std::fclose(file);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(FirstNumber(), 301);
  ASSERT_NE(status_.statusList[0].appendedText, nullptr);
  EXPECT_NE(std::string(status_.statusList[0].appendedText), "");
}

TEST_F(DefinitionTransferTest, ExportRefusalsOfTheServerReachTheCaller) {
  store_.exportText = "begin\n";
  // The store answers the first export request with error 8555, and that number reaches the
  // caller.
  store_.exportError = 8555;
  std::string text;
  EXPECT_EQ(ExportText(&text), 2);
  EXPECT_EQ(text, "<null>");
  EXPECT_EQ(FirstNumber(), 8555);
  EXPECT_EQ(Calls().size(), 1u);  // an error ends the transfer
}

}  // namespace
