// Declare members: their declaration text, made from the parts or kept as written, and
// how a module's field stream carries it (fields written before the text was kept load
// with it made again; a damaged text is not kept).
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "olecls/oclstream.h"
#include "store/cdllfield.h"
#include "store/field_data.h"
#include "store/storeexcept.h"
#include "store/types.h"
#include "objtest_util.h"

namespace {

using namespace objtest;

struct StoreSetup {
  StoreSetup() { SetUpStore(); }
} g_setup;

const char kMadeFunction[] = "Declare Function GetTicks Lib \"kernel32\" Alias \"GetTickCount\" () As Long";
const char kMadeSub[] = "Declare Sub Pause Lib \"kernel32\" Alias \"Sleep\" (ByVal ms As Long, n As Integer)";

CDLLProcField* MakeFunction() { return new CDLLFuncField("GetTicks", kTypeLong, "kernel32", "GetTickCount"); }

CDLLProcField* MakeSub() {
  CDLLProcField* f = new CDLLProcField("Pause", "kernel32", "Sleep");
  f->addArgument(InterDataField::make("ms", kTypeLong, 2));
  f->addArgument(InterDataField::make("n", kTypeShort, 0));
  return f;
}

// The whole stream's bytes.
std::string Bytes(OCLStream& s) {
  std::string b(s.size(), '\0');
  s.seekTo(0);
  if (!b.empty()) s.read(&b[0], (ULONG)b.size());
  return b;
}

std::unique_ptr<Field> ReadBack(OCLStream& s) {
  s.seekTo(0);
  return std::unique_ptr<Field>(Field::ReadField(s));
}

const char* TextOf(const std::unique_ptr<Field>& f) { return f && f->hasSource() ? f->sourceText() : "<none>"; }

TEST(DeclareText, MadeFromThePartsWithoutATextOfItsOwn) {
  std::unique_ptr<CDLLProcField> fn(MakeFunction()), sub(MakeSub());
  EXPECT_TRUE(fn->hasSource());
  EXPECT_FALSE(fn->hasOwnText());
  EXPECT_STREQ(kMadeFunction, fn->sourceText());
  EXPECT_STREQ(kMadeSub, sub->sourceText());
  std::unique_ptr<CDLLProcField> plain(new CDLLProcField("Beep", "user\"32", nullptr));
  EXPECT_STREQ("Declare Sub Beep Lib \"user\"\"32\" ()", plain->sourceText());
  EXPECT_FALSE(fn->isBasicProcedure());
}

// Texts kept as written (blanks around dropped) and texts refused: another statement,
// another procedure, another kind, two statements on the line, control characters.
TEST(DeclareText, KeepsOnlyItsOwnDeclaration) {
  struct Case {
    const char* given;
    const char* kept;  // null: the made text
  } cases[] = {
      {"  declare function GetTicks lib \"kernel32\" alias \"GetTickCount\" () as long ' ticks\r\n",
       "declare function GetTicks lib \"kernel32\" alias \"GetTickCount\" () as long ' ticks"},
      {"Declare Function GetTicks& Lib \"kernel32\" Alias \"GetTickCount\" ()",
       "Declare Function GetTicks& Lib \"kernel32\" Alias \"GetTickCount\" ()"},
      {"Declare Function GetTicks Lib \"a:b\" () As Long ' x: y", "Declare Function GetTicks Lib \"a:b\" () As Long ' x: y"},
      {"Declare Sub GetTicks Lib \"kernel32\" ()", nullptr},
      {"Declare Function GetTicksX Lib \"kernel32\" () As Long", nullptr},
      {"Dim GetTicks As Long", nullptr},
      {"Declare Function GetTicks Lib \"kernel32\" () As Long: Dim X As Long", nullptr},
      {"Declare Function GetTicks Lib \"kernel32\" () As Long\nDim X As Long", nullptr},
      {"Declare Function GetTicks Lib \"ker\x01nel32\" () As Long", nullptr},
      {"DeclareFunction GetTicks Lib \"kernel32\" () As Long", nullptr},
      {"", nullptr},
      {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CDLLProcField> f(MakeFunction());
    f->setSourceText(c.given);
    EXPECT_EQ(c.kept != nullptr, f->hasOwnText()) << (c.given ? c.given : "(null)");
    EXPECT_STREQ(c.kept ? c.kept : kMadeFunction, f->sourceText()) << (c.given ? c.given : "(null)");
  }
}

// A Declare without a text of its own is written exactly as modules always held it (tags 34
// and 35: no text), and one read from such a stream makes its text from the parts.
TEST(DeclareText, FieldsWithoutTextKeepTheOldLayoutAndReadBackWithTextMade) {
  OCLStream written, old;
  std::unique_ptr<CDLLProcField> fn(MakeFunction()), sub(MakeSub());
  Field::WriteField(*fn, written);
  Field::WriteField(*sub, written);
  // The layout by hand: tag, name, flags, type, class, library, alias, arguments.
  old.write((UCHAR)35);
  old.write("GetTicks");
  old.write((USHORT)0);
  old.write((UCHAR)kTypeLong);
  old.write("");
  old.write("kernel32");
  old.write("GetTickCount");
  old.write((ULONG)0);
  old.write((UCHAR)34);
  old.write("Pause");
  old.write((USHORT)0);
  old.write((UCHAR)0);
  old.write("");
  old.write("kernel32");
  old.write("Sleep");
  old.write((ULONG)2);
  std::unique_ptr<Field> ms(InterDataField::make("ms", kTypeLong, 2)), n(InterDataField::make("n", kTypeShort, 0));
  Field::WriteField(*ms, old);
  Field::WriteField(*n, old);
  EXPECT_EQ(Bytes(old), Bytes(written));

  old.seekTo(0);
  std::unique_ptr<Field> f1(Field::ReadField(old)), f2(Field::ReadField(old));
  EXPECT_STREQ(kMadeFunction, TextOf(f1));
  EXPECT_STREQ(kMadeSub, TextOf(f2));
  EXPECT_FALSE(static_cast<CDLLProcField*>(f1.get())->hasOwnText());
}

// A text of its own travels with the field (tags 37 and 38); one damaged in the stream is
// not kept (the text is made again), and a stream cut short is refused.
TEST(DeclareText, OwnTextTravelsDamagedTextIsMadeAgain) {
  const std::string own = "Declare Function GetTicks Lib \"kernel32\" Alias \"GetTickCount\" () As Long ' mine";
  std::unique_ptr<CDLLProcField> fn(MakeFunction());
  fn->setSourceText(own.c_str());
  ASSERT_TRUE(fn->hasOwnText());
  OCLStream s;
  Field::WriteField(*fn, s);
  std::string bytes = Bytes(s);
  EXPECT_EQ(38, (unsigned char)bytes[0]);
  std::unique_ptr<Field> back = ReadBack(s);
  EXPECT_STREQ(own.c_str(), TextOf(back));
  EXPECT_EQ(38, back->streamTag());

  std::unique_ptr<CDLLProcField> sub(MakeSub());
  sub->setSourceText("Declare Sub Pause Lib \"kernel32\" Alias \"Sleep\" (ByVal ms As Long, n As Integer)");
  OCLStream ss;
  Field::WriteField(*sub, ss);
  EXPECT_EQ(37, (unsigned char)Bytes(ss)[0]);
  EXPECT_STREQ(kMadeSub, TextOf(ReadBack(ss)));

  // The text's first letters overwritten: no longer this procedure's declaration.
  const size_t at = bytes.find("Declare Function");
  ASSERT_NE(std::string::npos, at);
  std::string damaged = bytes;
  damaged.replace(at, 7, "Xeclare");
  OCLStream d;
  d.write(damaged.data(), (ULONG)damaged.size());
  EXPECT_STREQ(kMadeFunction, TextOf(ReadBack(d)));
  // A control character inside it.
  damaged = bytes;
  damaged[at + 20] = '\x02';
  OCLStream d2;
  d2.write(damaged.data(), (ULONG)damaged.size());
  EXPECT_STREQ(kMadeFunction, TextOf(ReadBack(d2)));
  // Cut inside the text: the read fails as a whole.
  OCLStream cut;
  cut.write(bytes.data(), (ULONG)(bytes.size() - 5));
  cut.seekTo(0);
  EXPECT_ANY_THROW(delete Field::ReadField(cut));
}

}  // namespace
