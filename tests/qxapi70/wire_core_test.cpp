// The control record, the status list, fixed and counted texts, lists and
// the character-set conversion at the wire, pinned by hand-written bytes and
// checked against the test server's own codecs.
#include "wire_fixture.h"

#include "rpc/wire_core.h"
#include "rpc/wire_values.h"
#include "tw_wire.h"

namespace {

// The control record every generation row starts from.
void FillControl(WireControlRecord *c, QXPropStruct *prop, unsigned char *auth) {
  // Zeroing first leaves every field not set below at zero, which is where the zero words of kTail
  // and the absent separators in kLaterLocale come from.
  std::memset(c, 0, sizeof *c);
  c->cacheId = 5;
  // The operation time appears as "01020304" in every row's head, which pins the four bytes in
  // big-endian order.
  c->operationTime = 0x01020304;
  c->user = const_cast<char *>("Joe");
  c->password = const_cast<char *>("pw");
  std::strcpy(c->userName31, "Joe");
  std::strcpy(c->password31, "pw");
  std::strcpy(c->locale16, "en");
  // The authentication block is type 7 with two bytes; kAuth shows each byte widened to its own
  // four-byte word rather than packed.
  c->authenticationBlock = QXByteList{7, 2, auth};
  c->locale = const_cast<char *>("de_DE");
  c->serverLogKinds = 1;
  c->sessionVariable8 = 2;
  c->sessionVariable7 = 3;
  // The value 25 appears as 0x19, the last word of kWords.
  c->controlWord4 = 25;
  prop->propertyTag = 2;
  prop->value.dataType = QX_DATA_TYPE_INTEGER;
  prop->value.value.integerValue = 7;
  // This single integer property is what kProps pins, and it travels only in generations 2 and 3.
  c->clientProperties = QXPropList{1, prop};
  c->controlFlags3 = 1;
  // The last-chunk byte set here becomes the final word 00000001 of kTail, after the long-2 word.
  c->controlByte = 1;
}

// These fragments are shared by the generation rows. The text after each # is commentary for the
// reader, and the pinned bytes are only the hex before it.
const char *const kAuth = "00000007 00000002 00000061 00000062  # type 7, bytes 'a' 'b'\n";
const char *const kWords =
    "00000001 00000002 00000003 00000019  # log kinds, variables 8 and 7, time-out 25\n";
// The locale is a counted text: a count of 5, then "de_DE", then three pad bytes to reach a word.
// It is followed by 32 zero bytes for the absent fields.
const char *const kLaterLocale =
    "00000005 'de_DE' 000000              # locale\n"
    "00x20                                # charset .. separators absent\n";
// The layout is count 1, then property tag 2, then data type 2, then the integer 7.
const char *const kProps = "00000001 00000002 00000002 00000007  # one property: 2 = integer 7\n";
// Every generation ends with the same seven words. Only the fourth one, flag 3, is nonzero,
// matching controlFlags3.
const char *const kTail =
    "00000000 00000000 00000000 00000001 00000000  # long 1, flags 1-4\n"
    "00000000 00000001                    # long 2, last-chunk byte\n";

// Each row pairs the kit's codec and its expected bytes with the test server's codec and record
// size, so ExpectServerAgrees can read the same bytes on the server side.
struct ControlRow {
  const char *name;
  WireControlCodec codec;
  std::string hex;
  xdrproc_t server;
  size_t serverSize;
};

// Generations 1 and 2 send user and password as fixed 32-byte fields, for example "Joe" plus 29
// zeros. Generation 1 then adds a 16-byte locale and has no properties. Generation 2 adds a
// 32-byte zero spare text, the later locale and the properties. Generation 3 instead counts each
// text, for example a count of 3, "Joe" and one pad byte, and sends the spare text as a zero
// count.
std::vector<ControlRow> ControlRows() {
  std::string head = "00000005 01020304                     # cache id, operation time\n";
  return {
      {"generation 1", xdr_WireControlRecord_v7,
       head + "'Joe' 00x29 'pw' 00x30 'en' 00x14 " + kAuth + kWords + kTail,
       reinterpret_cast<xdrproc_t>(xdr_tw_control_v7), sizeof(tw_control_v7)},
      {"generation 2", xdr_WireControlRecord_v11,
       head + "'Joe' 00x29 'pw' 00x30 " + kAuth + "00x32  # spare text\n" + kLaterLocale +
           kWords + kProps + kTail,
       reinterpret_cast<xdrproc_t>(xdr_tw_control_v11), sizeof(tw_control_v11)},
      {"generation 3", xdr_WireControlRecord_v12,
       head + "00000003 'Joe' 00 00000002 'pw' 0000 " + kAuth + "00000000  # spare text\n" +
           kLaterLocale + kWords + kProps + kTail,
       reinterpret_cast<xdrproc_t>(xdr_tw_control_v12), sizeof(tw_control_v12)},
  };
}

using WireCore = WireTest;

TEST_F(WireCore, ControlRecordGenerationsPinnedBothWaysAndServerAgrees) {
  for (const ControlRow &row : ControlRows()) {
    SCOPED_TRACE(row.name);
    WireControlRecord control;
    QXPropStruct prop{};
    // The bytes live on this iteration's stack; FillControl stores only a pointer to them in the
    // authentication block.
    unsigned char auth[] = {'a', 'b'};
    FillControl(&control, &prop, auth);
    Bytes expected = Hex(row.hex);
    // Besides the round trip, the lambda checks three decoded numbers directly, covering the cache
    // id, the time and the control word.
    ExpectBothWays(row.codec, &control, expected, [](const WireControlRecord &reply) {
      EXPECT_EQ(reply.cacheId, 5);
      EXPECT_EQ(reply.operationTime, 0x01020304);
      EXPECT_EQ(reply.controlWord4, 25u);
    });
    ExpectServerAgrees(row.server, row.serverSize, expected);
    // The call driver measures requests with the runtime's size pass.
    EXPECT_EQ(qxrpc_xdr_sizeof(nullptr, reinterpret_cast<xdrproc_t>(row.codec), &control),
              expected.size());
  }
  // Protocols 7 and 10 both select the generation-1 codec. Numbers below 7 or above 12 get no
  // codec at all.
  EXPECT_EQ(WireControlCodecFor(7), xdr_WireControlRecord_v7);
  EXPECT_EQ(WireControlCodecFor(10), xdr_WireControlRecord_v7);
  EXPECT_EQ(WireControlCodecFor(11), xdr_WireControlRecord_v11);
  EXPECT_EQ(WireControlCodecFor(12), xdr_WireControlRecord_v12);
  EXPECT_EQ(WireControlCodecFor(6), nullptr);
  EXPECT_EQ(WireControlCodecFor(13), nullptr);
}

TEST_F(WireCore, ControlPasswordTravelsUnconvertedWhileTheUserIsConverted) {
  Sets(CS_UTF8, CS_WESTERN);
  WireControlRecord control;
  QXPropStruct prop{};
  unsigned char auth[] = {'a', 'b'};
  FillControl(&control, &prop, auth);
  // In UTF-8 the ü is c3 bc, so both the user and the password hold a two-byte character.
  std::strcpy(control.userName31, "M\xc3\xbcller");
  std::strcpy(control.password31, "p\xc3\xa4");
  Bytes sent = Encode(xdr_WireControlRecord_v7, &control);
  // The 72 bytes are the 8 bytes of cache id and time, then the 32-byte user field, then the
  // 32-byte password field.
  ASSERT_GE(sent.size(), 72u);
  // The user is converted to the server set, so c3 bc becomes the single byte fc. The field is
  // still 32 bytes: 1 + 1 + 4 + 26 zeros.
  EXPECT_BYTES(Hex("'M' fc 'ller' 00x26"), Bytes(sent.begin() + 8, sent.begin() + 40));
  // The password keeps its UTF-8 bytes c3 a4 untouched, followed by 29 zeros to fill its 32 bytes.
  EXPECT_BYTES(Hex("'p' c3 a4 00x29"), Bytes(sent.begin() + 40, sent.begin() + 72));
  // The codec raises the raw-text switch only around the password. If it were left at 1, later
  // texts would also travel unconverted.
  EXPECT_EQ(context.rawText, 0) << "the switch is restored";
}

TEST_F(WireCore, StatusListPinnedBothWaysAndServerAgrees) {
  // The second entry has null texts, which travel as zero counts; its bytes are the last line of
  // the expected hex.
  QXStatusStruct items[] = {
      {2, 91, const_cast<char *>("RPC failed"), const_cast<char *>("timeout")},
      {0, 0, nullptr, nullptr},
  };
  QXStatusList list{2, items};
  // The first entry is type 2 and number 91 (0x5b). It is followed by a 10-byte text padded by 2
  // bytes, then a 7-byte appended text padded by 1 byte.
  Bytes expected = Hex(
      "00000002                              # two entries\n"
      "00000002 0000005b 0000000a 'RPC failed' 0000 00000007 'timeout' 00\n"
      "00000000 00000000 00000000 00000000   # a note without texts\n");
  ExpectBothWays(xdr_QXStatusList, &list, expected, [](const QXStatusList &reply) {
    ASSERT_EQ(reply.numItems, 2u);
    EXPECT_EQ(reply.statusList[0].messageNum, 91);
    EXPECT_STREQ(reply.statusList[0].appendedText, "timeout");
  });
  ExpectServerAgrees(reinterpret_cast<xdrproc_t>(xdr_tw_status_list), sizeof(tw_status_list),
                     expected);

  // Decoded holds a record that is released with the given codec when it goes out of scope.
  Decoded<QXStatusList> empty(xdr_QXStatusList);
  // A zero count decodes to an empty list with a null pointer, not a zero-length allocation.
  ASSERT_TRUE(Decode(xdr_QXStatusList, Hex("00000000"), &empty.record));
  EXPECT_EQ(empty.record.numItems, 0u);
  EXPECT_EQ(empty.record.statusList, nullptr);
}

TEST_F(WireCore, AppendedTextBeyond256FailsAndTheHalfDecodedListFreesCleanly) {
  std::string longText(257, 'x');
  // The appended text is 257 bytes, one past the 256-byte bound, so encoding must fail.
  QXStatusStruct item{2, 1, nullptr, longText.data()};
  QXStatusList list{1, &item};
  bool ok = true;
  Encode(xdr_QXStatusList, &list, &ok);
  EXPECT_FALSE(ok);

  // The first entry decodes fully: type 2, number 1, text "ab", and an empty appended text.
  Bytes bad = Hex("00000002 00000002 00000001 00000002 'ab' 0000 00000000") ;
  // The second entry starts with type 1, number 0 and an empty message text. Its appended text
  // then claims a count of 257.
  bad.insert(bad.end(), {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
  Bytes tooLong = Hex("00000101");  // appended text of 257 bytes
  bad.insert(bad.end(), tooLong.begin(), tooLong.end());
  // The 260 bytes cover 257 padded to a word, so the decode fails on the bound rather than on
  // running out of input. Decoded must then free the first entry, which was already allocated.
  bad.insert(bad.end(), 260, 'y');
  Decoded<QXStatusList> reply(xdr_QXStatusList);
  EXPECT_FALSE(Decode(xdr_QXStatusList, bad, &reply.record));
}

TEST_F(WireCore, TextsAreConvertedBetweenClientAndServerSets) {
  Sets(CS_UTF8, CS_WESTERN);
  char *text = const_cast<char *>("M\xc3\xbcller");
  // Converted to the western set, the ü is one byte, so the count is 6 and two pad bytes follow.
  EXPECT_BYTES(Hex("00000006 4d fc 6c 6c 65 72 0000"), Encode(WireString<kNoMax>, &text));

  QXName name = "M\xc3\xbcller";
  // A QXName travels as a fixed 256-byte field: 6 text bytes plus 250 zeros.
  EXPECT_BYTES(Hex("4d fc 6c 6c 65 72 00x250"), Encode(xdr_QXName, &name));

  QXCountedText counted{2, const_cast<char *>("\xc3\xbc")};
  // When converted, the count includes the terminator: fc plus 00 gives 2, then two pad bytes.
  EXPECT_BYTES(Hex("00000002 fc 00 0000"), Encode(xdr_QXCountedText, &counted));

  Decoded<QXCountedText> back(xdr_QXCountedText);
  // On the way in, fc is widened back to the two UTF-8 bytes c3 bc.
  ASSERT_TRUE(Decode(xdr_QXCountedText, Hex("00000007 4d fc 6c 6c 65 72 00 00"), &back.record));
  EXPECT_STREQ(back.record.text, "M\xc3\xbcller");
  EXPECT_EQ(back.record.length, 7u);

  // The decode allocates the received text, and Free releases it with the same codec.
  char *received = nullptr;
  ASSERT_TRUE(Decode(WireString<kNoMax>, Hex("00000006 4d fc 6c 6c 65 72 0000"), &received));
  EXPECT_STREQ(received, "M\xc3\xbcller");
  Free(WireString<kNoMax>, &received);
}

TEST_F(WireCore, EqualSetsAndTheSwitchesPassTextsByteForByte) {
  struct Row {
    const char *name;
    CharsetCode client, server;
    unsigned char rawText, rawBytes;
  };
  const Row rows[] = {
      {"equal sets", CS_WESTERN, CS_WESTERN, 0, 0},
      {"switches on", CS_UTF8, CS_WESTERN, 1, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Sets(row.client, row.server);
    // The "switches on" row sets both raw switches, so UTF-8 against western still passes bytes
    // unchanged.
    context.rawText = row.rawText;
    context.rawBytes = row.rawBytes;
    char *text = const_cast<char *>("\xc3\xbc\xfc");
    // All three bytes go through unchanged, with no conversion. The count is 3, plus one pad byte.
    EXPECT_BYTES(Hex("00000003 c3 bc fc 00"), Encode(WireString<kNoMax>, &text));
    QXCountedText counted{2, const_cast<char *>("\xc3\xbc")};
    // Unconverted, a counted text keeps the caller's length of 2 with no terminator, then two pad
    // bytes.
    EXPECT_BYTES(Hex("00000002 c3 bc 0000"), Encode(xdr_QXCountedText, &counted));
    char vector[4] = {'\xfc', 'a', 0, 0};
    // Each char is an XDR char: a signed value widened to four bytes.
    Bytes expected = Hex("fffffffc 00000061 00000000 00000000");
    // The 0xfc char stays 0xfc and is sign-extended to fffffffc.
    EXPECT_BYTES(expected, Encode(+[](XDR *x, char(*v)[4]) { return XDRTranscodeCharVector(*v, x, 4); }, &vector));
  }
}

TEST_F(WireCore, FixedFieldsAreCutOnCharacterBoundariesAndAlwaysTerminated) {
  // Received from a windows-1252 server: thirty 0xFC in a 31-byte field
  // grow to sixty bytes of UTF-8, cut to fifteen whole characters.
  Sets(CS_UTF8, CS_WESTERN);
  char field[31];
  // The 'z' filler shows any byte the decoder leaves unwritten.
  std::memset(field, 'z', sizeof field);
  auto fixed31 = +[](XDR *x, char(*f)[31]) { return WireFixed(x, f); };
  // The input is 30 fc bytes plus two zeros, which fills the field's 32 wire bytes.
  ASSERT_TRUE(Decode(fixed31, Hex("fcx30 00 00"), &field));
  std::string fifteen;
  for (int i = 0; i < 15; ++i) fifteen += "\xc3\xbc";
  // Fifteen ü take 30 UTF-8 bytes, which leaves exactly the last byte for the terminator.
  EXPECT_EQ(std::string(field), fifteen);
  EXPECT_EQ(field[30], '\0');

  // A server text without a terminator is still terminated.
  Sets(CS_WESTERN, CS_WESTERN);
  std::memset(field, 'z', sizeof field);
  // Thirty-one 'a' and a pad byte arrive. The decoder overwrites field[30] with NUL, leaving 30
  // 'a'.
  ASSERT_TRUE(Decode(fixed31, Hex("61x31 00"), &field));
  EXPECT_EQ(std::string(field), std::string(30, 'a'));

  // Going out, a grown text keeps no half character and no stale bytes.
  Sets(CS_WESTERN, CS_UTF8);
  char out[31] = {};
  std::memset(out, 'a', 29);
  // The fc would grow to two bytes, c3 bc. With 29 'a' that makes 31 bytes and no room for a
  // terminator, so the whole character is dropped.
  out[29] = '\xfc';
  // The output is 29 'a' and three zeros. No lone c3 is sent.
  EXPECT_BYTES(Hex("61x29 00 00 00"), Encode(fixed31, &out));
  // The NUL at index 2 ends the text, and the 'q' bytes after it must not travel.
  char stale[31] = "ab";
  std::memset(stale + 3, 'q', 28);
  // Everything after "ab" goes out as zeros: 2 + 30 makes the 32 wire bytes.
  EXPECT_BYTES(Hex("'ab' 00x30"), Encode(fixed31, &stale));

  // A name of protocol 7 travels in 31 bytes from its 255-byte field.
  Sets(CS_UTF8, CS_UTF8);
  QXName names[1] = {"abc"};
  QXNameList list{1, names};
  // Only 32 bytes per name go out: "abc" plus 29 zeros, after the count.
  EXPECT_BYTES(Hex("00000001 'abc' 00x29"), Encode(xdr_QXNameList31, &list));
}

TEST_F(WireCore, CharVectorThatNoLongerFitsFailsBothWays) {
  Sets(CS_WESTERN, CS_UTF8);
  std::vector<char> table(2048, '\0');
  // The 1023 fc bytes grow to 2046 UTF-8 bytes; with the terminator that is 2047, within 2048.
  std::memset(table.data(), '\xfc', 1023);
  auto vector2048 = [](XDR *x, char *t) { return XDRTranscodeCharVector(t, x, 2048); };
  XDR sizing;
  std::vector<char> buffer(9000);
  qxrpc_xdrmem_create(nullptr, &sizing, buffer.data(), 9000, XDR_ENCODE);
  EXPECT_TRUE(vector2048(&sizing, table.data()));  // 2046 bytes fit
  // Each of the 2048 chars takes a four-byte word, giving 8192 bytes whatever the text.
  EXPECT_EQ(xdr_getpos(&sizing), 8192u);
  xdr_destroy(&sizing);
  // With 1024 fc bytes the text grows to 2048 bytes, leaving no room for the terminator, so the
  // encode must fail.
  table[1023] = '\xfc';                            // 2048 bytes do not
  qxrpc_xdrmem_create(nullptr, &sizing, buffer.data(), 9000, XDR_ENCODE);
  EXPECT_FALSE(vector2048(&sizing, table.data()));
  xdr_destroy(&sizing);

  Sets(CS_UTF8, CS_WESTERN);
  Bytes wire;
  // Four chars of fc arrive, each growing to two UTF-8 bytes: 8 bytes, more than the 4-byte vector
  // holds.
  for (int i = 0; i < 4; ++i) wire.insert(wire.end(), {0, 0, 0, 0xfc});
  char small[4] = {};
  auto vector4 = +[](XDR *x, char(*t)[4]) { return XDRTranscodeCharVector(*t, x, 4); };
  EXPECT_FALSE(Decode(vector4, wire, &small));
  // The input is cut to the first fc followed by three zero chars. That is c3 bc plus a NUL, 3
  // bytes, which fits.
  wire.resize(4);
  wire.insert(wire.end(), 12, 0);
  ASSERT_TRUE(Decode(vector4, wire, &small));
  EXPECT_STREQ(small, "\xc3\xbc");
}

TEST_F(WireCore, ViewAndVendorTableNamesTravelAsCharVectors) {
  Sets(CS_UTF8, CS_WESTERN);
  QXCompoundSchema schema{};
  std::strcpy(schema.u.view.tableName, "T\xc3\xbc");
  std::strcpy(schema.u.view.keyFieldName, "K");
  // The view table name is a 2048-char vector (8192 bytes), and the key field name is a fixed
  // 256-byte field.
  Bytes view = Encode(xdr_QXViewSchema, &schema.u.view);
  ASSERT_EQ(view.size(), 8192u + 256u);
  // The 'T' comes first, then ü converted to fc and sign-extended, then the terminating zero char.
  EXPECT_BYTES(Hex("00000054 fffffffc 00000000"), Bytes(view.begin(), view.begin() + 12));
  // The key field name sits in its own 256 bytes after the vector: "K" plus 255 zeros.
  EXPECT_BYTES(Hex("'K' 00x255"), Bytes(view.begin() + 8192, view.end()));
  Decoded<QXViewSchema> back(xdr_QXViewSchema);
  ASSERT_TRUE(Decode(xdr_QXViewSchema, view, &back.record));
  EXPECT_STREQ(back.record.tableName, "T\xc3\xbc");

  std::strcpy(schema.u.vendor.vendorName, "V");
  std::strcpy(schema.u.vendor.tableName, "t");
  Bytes vendor = Encode(xdr_QXVendorSchema, &schema.u.vendor);
  ASSERT_EQ(vendor.size(), 256u + 8192u);
  // The vendor name comes first as a 256-byte fixed field, then the table vector starting with 't'
  // as a word and its terminator.
  EXPECT_BYTES(Hex("'V' 00x255 00000074 00000000"), Bytes(vendor.begin(), vendor.begin() + 264));
}

TEST_F(WireCore, StringBoundAppliesToTheConvertedText) {
  Sets(CS_WESTERN, CS_UTF8);
  // Each western fc becomes two UTF-8 bytes, so the bound sees 40 bytes rather than 20.
  std::string twenty(20, '\xfc');  // 20 bytes here, 40 in UTF-8
  char *text = twenty.data();
  bool ok = true;
  // 40 converted bytes exceed a bound of 31.
  Encode(WireString<31>, &text, &ok);
  EXPECT_FALSE(ok);
  // A bound of 40 admits exactly 40 converted bytes, so the terminator is not counted against it.
  Encode(WireString<40>, &text, &ok);
  EXPECT_TRUE(ok);
}

TEST_F(WireCore, CheckConversionVariableGuardsConversionsIntoUtf8) {
  struct Row {
    const char *setting;  // null: unset
    const char *text;
    CharsetCode from;
    bool accepted;
  };
  // As the rows show, unset, "0" and "junk" let an unchanged high byte through, while "1" and
  // "0x1" refuse it.
  const Row rows[] = {
      {nullptr, "\xc3\xa9", CS_UTF8, true},  // a copy that does not grow passes unchecked
      {"0", "\xc3\xa9", CS_UTF8, true},
      {"1", "\xc3\xa9", CS_UTF8, false},   // a high byte that did not grow
      {"0x1", "\xc3\xa9", CS_UTF8, false},
      {"1", "abc", CS_UTF8, true},          // no high byte
      {"1", "\xe9", CS_WESTERN, true},      // grew
      {"3", "\xe9", CS_WESTERN, true},
      {"junk", "\xc3\xa9", CS_UTF8, true},
      {"1", "\xc3", CS_UTF8, false},        // not ending on a character boundary
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.setting ? row.setting : "(unset)");
    // The overwrite flag is 1 so that each row replaces the previous row's value.
    if (row.setting)
      setenv("QXCHECKCONVERSION", row.setting, 1);
    else
      unsetenv("QXCHECKCONVERSION");
    std::string out;
    EXPECT_EQ(TranscodeToServer(row.text, std::strlen(row.text), row.from, CS_UTF8, &out),
              row.accepted);
  }
  // The variable stays set to 1 for the string encode below.
  setenv("QXCHECKCONVERSION", "1", 1);
  Sets(CS_WESTERN, CS_UTF8);
  char *text = const_cast<char *>("\xe9t\xe9");
  // Western é grows to c3 a9, so "éXé" becomes five bytes and passes the check. The count is 5,
  // plus three pad bytes.
  EXPECT_BYTES(Hex("00000005 c3 a9 74 c3 a9 000000"), Encode(WireString<kNoMax>, &text));
}

TEST_F(WireCore, CountedTextLengthFollowsConversion) {
  // Two characters: their NUL travels when converted, the caller's length
  // otherwise; the caller's length bounds the text read.
  Sets(CS_WESTERN, CS_UTF8);
  char two[] = {'a', 'b', 'c'};
  QXCountedText counted{2, two};
  // Only the caller's two bytes are read, and the 'c' never travels. Converted, the count is 3 for
  // "ab" and its NUL, plus one pad byte.
  EXPECT_BYTES(Hex("00000003 'ab' 00 00"), Encode(xdr_QXCountedText, &counted));
  context.rawBytes = 1;
  // With raw bytes the count is the caller's 2 and no NUL travels.
  EXPECT_BYTES(Hex("00000002 'ab' 0000"), Encode(xdr_QXCountedText, &counted));

  // The null second item travels as a zero count.
  char *texts[] = {const_cast<char *>("\xe9"), nullptr};
  QXTextStringList list{2, texts};
  context.rawBytes = 0;
  // The é grows to c3 a9 and gains its NUL, giving a count of 3 and one pad byte.
  Bytes expected = Hex("00000002 00000003 c3 a9 00 00 00000000");
  EXPECT_BYTES(expected, Encode(xdr_QXTextStringList, &list));
  Decoded<QXTextStringList> back(xdr_QXTextStringList);
  ASSERT_TRUE(Decode(xdr_QXTextStringList, expected, &back.record));
  EXPECT_STREQ(back.record.items[0], "\xe9");
  // The zero count comes back as a null pointer, not as an empty text.
  EXPECT_EQ(back.record.items[1], nullptr);

  context.rawBytes = 1;  // raw bytes arrive terminated all the same
  Decoded<QXCountedText> raw(xdr_QXCountedText);
  // Three bytes arrive without a NUL, yet the decoded text is terminated and the length stays 3.
  ASSERT_TRUE(Decode(xdr_QXCountedText, Hex("00000003 'xyz' 00"), &raw.record));
  EXPECT_EQ(raw.record.length, 3u);
  EXPECT_STREQ(raw.record.text, "xyz");
}

TEST_F(WireCore, WithoutAContextCodecsFailButStillFree) {
  // With no context selected, every text codec below must fail.
  SelectWireContext(nullptr);
  char *text = const_cast<char *>("a");
  bool ok = true;
  Encode(WireString<kNoMax>, &text, &ok);
  EXPECT_FALSE(ok);
  QXName name = "a";
  Encode(xdr_QXName, &name, &ok);
  EXPECT_FALSE(ok);
  char *received = nullptr;
  EXPECT_FALSE(Decode(WireString<kNoMax>, Hex("00000001 'a' 000000"), &received));
  // A failed decode leaves the output pointer null, so there is nothing for the caller to free.
  EXPECT_EQ(received, nullptr);
  // With no context selected, the reported server protocol is 8.
  EXPECT_EQ(GetServerProtocolVersion(), 8u);

  // Freeing needs no context: a list decoded earlier is released.
  SelectWireContext(&context);
  // This list is decoded while a context is selected. Its release at the end of scope then runs
  // after the context is cleared again.
  Decoded<QXTextStringList> list(xdr_QXTextStringList);
  ASSERT_TRUE(Decode(xdr_QXTextStringList, Hex("00000001 00000002 'a' 00 0000"), &list.record));
  SelectWireContext(nullptr);
}

TEST_F(WireCore, FlatListsAndEntryListRecords) {
  QXBoolean flags[] = {1, 0, 1};
  QXBooleanList booleans{3, flags};
  EXPECT_BYTES(Hex("00000003 00000001 00000000 00000001"), Encode(xdr_QXBooleanList, &booleans));

  // The separator is a fixed 10-byte field: " " plus 9 zeros, padded by 2 bytes to 12.
  QXEntryListFieldStruct field{1, 10, " "};
  QXEntryListFieldList fields{1, &field};
  // The layout is count 1, then field id 1, then width 10 (0xa), then the separator.
  Bytes fieldBytes = Hex("00000001 00000001 0000000a 20 00x9 0000");
  EXPECT_BYTES(fieldBytes, Encode(xdr_QXEntryListFieldList, &fields));

  // An entry id is 15 characters plus its NUL in a fixed 16 bytes.
  QXEntryId id = "000000000000001";
  std::string description(200, 'd');
  QXEntryListStruct entry{QXEntryIdList{1, &id}, description.data()};
  bool ok = false;
  Bytes entryBytes = Encode(xdr_QXEntryListStruct, &entry, &ok);
  EXPECT_TRUE(ok);
  // The size is 4 for the id count, plus 16 for the id, plus 4 for the description count, plus 200
  // for the description. No pad is needed because 200 is a multiple of four.
  EXPECT_EQ(entryBytes.size(), 4 + 16 + 4 + 200u);
  ExpectServerAgrees(reinterpret_cast<xdrproc_t>(xdr_tw_entry_list_item),
                     sizeof(tw_entry_list_item), entryBytes);
  Encode(xdr_QXEntryListStruct_v7, &entry, &ok);
  // The same 200-byte description is too long for the protocol-7 codec.
  EXPECT_FALSE(ok) << "protocol 7 allows 129 bytes";
}

}  // namespace
