/*
 * Checks the JSON reader, the object and value types, and the writer. Most tests parse a literal
 * text through the Parse helper and then query the resulting object; others build an object in
 * code to compare it with a parsed one or to write it out. Together they pin down conversions
 * between kinds, key lookup and order, the lifetime of values taken from a document, error
 * messages, and the exact characters written.
 */
#include "Json.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Parses a text whose top level must be an object and returns null if that fails. OutError, when
// given, is overwritten with the reader's message on success and failure alike.
TSharedPtr<FJsonObject> Parse(const FString& Text, FString* OutError = nullptr)
{
	TSharedPtr<FJsonObject> Object;
	const TSharedRef<TJsonReader<>> Reader = TJsonReaderFactory<>::Create(Text);
	const bool bOk = FJsonSerializer::Deserialize(Reader, Object);
	if (OutError)
	{
		*OutError = Reader->GetErrorMessage();
	}
	// The success flag decides, so a partly filled object from a failed parse never reaches a
	// test.
	return bOk ? Object : TSharedPtr<FJsonObject>();
}
} // namespace

TEST(JsonTest, ConversionsBetweenKinds)
{
	const TSharedPtr<FJsonObject> Object = Parse(R"({"s":"text","snum":"-2.5","sbool":"Yes","ssign":"-","n":5,"nf":2.5,"nz":0,"b":true,"bf":false,"nul":null,"arr":[1],"obj":{}})");
	ASSERT_TRUE(Object.IsValid());
	// What each typed getter should do with one field. The three flags tell whether the getter
	// succeeds; the value beside a flag is compared only when it is true.
	struct FCase
	{
		const char* Key;
		bool bString;
		const char* String;
		bool bNumber;
		double Number;
		bool bBool;
		bool Bool;
	};
	// Success and value are separate matters: "text" can be read as a bool and gives false, while
	// "Yes" gives true yet is not a number. A lone "-" counts as a number and reads as 0. Null,
	// arrays, objects and a missing key fail all three getters.
	const FCase Cases[] = {
		{"s", true, "text", false, 0, true, false},
		{"snum", true, "-2.5", true, -2.5, true, true},
		{"sbool", true, "Yes", false, 0, true, true},
		{"ssign", true, "-", true, 0, true, false},
		{"n", true, "5", true, 5, true, true},
		{"nf", true, "2.5", true, 2.5, true, true},
		{"nz", true, "0", true, 0, true, false},
		{"b", true, "true", true, 1, true, true},
		{"bf", true, "false", true, 0, true, false},
		{"nul", false, "", false, 0, false, false},
		{"arr", false, "", false, 0, false, false},
		{"obj", false, "", false, 0, false, false},
		{"missing", false, "", false, 0, false, false},
	};
	for (const FCase& Case : Cases)
	{
		FString S;
		double N = 0.0;
		bool B = false;
		EXPECT_EQ(Object->TryGetStringField(Case.Key, S), Case.bString) << Case.Key;
		EXPECT_EQ(Object->TryGetNumberField(Case.Key, N), Case.bNumber) << Case.Key;
		EXPECT_EQ(Object->TryGetBoolField(Case.Key, B), Case.bBool) << Case.Key;
		if (Case.bString)
		{
			EXPECT_STREQ(*S, Case.String) << Case.Key;
		}
		if (Case.bNumber)
		{
			EXPECT_EQ(N, Case.Number) << Case.Key;
		}
		if (Case.bBool)
		{
			EXPECT_EQ(B, Case.Bool) << Case.Key;
		}
	}
	// Arrays and objects are not converted: each getter accepts its own kind alone, and null is
	// not taken for an empty object.
	const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
	const TSharedPtr<FJsonObject>* Inner = nullptr;
	EXPECT_TRUE(Object->TryGetArrayField("arr", Array));
	EXPECT_FALSE(Object->TryGetArrayField("obj", Array));
	EXPECT_FALSE(Object->TryGetArrayField("s", Array));
	EXPECT_TRUE(Object->TryGetObjectField("obj", Inner));
	EXPECT_FALSE(Object->TryGetObjectField("arr", Inner));
	EXPECT_FALSE(Object->TryGetObjectField("nul", Inner));
}

// A repeated key replaces the value but keeps the spelling and place of its first appearance. Here
// "pack_id" overwrites the value of "Pack_ID", so the value is "second" while the first key is
// still written "Pack_ID", and four members become three.
TEST(JsonTest, KeysIgnoreCaseOrderIsKeptLastDuplicateWins)
{
	const TSharedPtr<FJsonObject> Object = Parse(R"({"Pack_ID":"first","zeta":1,"alpha":2,"pack_id":"second"})");
	ASSERT_TRUE(Object.IsValid());
	FString Id;
	ASSERT_TRUE(Object->TryGetStringField("pack_id", Id));
	EXPECT_STREQ(*Id, "second");
	ASSERT_TRUE(Object->TryGetStringField("PACK_ID", Id));
	TArray<FString> Keys;
	Object->Values.GetKeys(Keys);
	ASSERT_EQ(Keys.Num(), 3);
	EXPECT_STREQ(*Keys[0], "Pack_ID");
	EXPECT_STREQ(*Keys[1], "zeta");
	EXPECT_STREQ(*Keys[2], "alpha");
}

// Past a dozen members an object finds its keys through a hash index; it must agree with the scan.
TEST(JsonTest, LargeObjectsFindEveryKeyThroughAddsReplacesAndRemoves)
{
	// Each of the 40 members ends in a comma, which the closing KEY5 member then follows. It
	// replaces the value of Key5, so the count stays at 40.
	FString Text = "{";
	for (int32 i = 0; i < 40; ++i)
	{
		Text += FString::Printf("\"Key%d\": %d, ", i, i);
	}
	Text += "\"KEY5\": 500}";
	const TSharedPtr<FJsonObject> Parsed = Parse(Text);
	ASSERT_TRUE(Parsed.IsValid());
	TSharedPtr<FJsonObject> Built = MakeShared<FJsonObject>();
	for (int32 i = 0; i < 40; ++i)
	{
		Built->SetNumberField(FString::Printf("Key%d", i), i);
	}
	Built->SetNumberField("KEY5", 500);
	// The same checks run on the parsed object and on the one built by calls, as both ways of
	// filling must end in the same state.
	for (const TSharedPtr<FJsonObject>& Object : {Parsed, Built})
	{
		ASSERT_EQ(Object->Values.Num(), 40);
		TArray<FString> Keys;
		Object->Values.GetKeys(Keys);
		EXPECT_STREQ(*Keys[5], "Key5");
		// Removing one member and adding another keeps the count at 40 but shifts places: Key8
		// moves from index 8 to 7, and Added takes the last index, 39. An index that still held
		// the old places would return wrong values in the loop below.
		Object->RemoveField("kEy7");
		Object->SetBoolField("Added", true);
		for (int32 i = 0; i < 40; ++i)
		{
			double Number = -1.0;
			EXPECT_EQ(Object->TryGetNumberField(FString::Printf("key%d", i), Number), i != 7) << i;
			if (i != 7)
			{
				EXPECT_EQ(Number, i == 5 ? 500.0 : i) << i;
			}
		}
		bool bAdded = false;
		EXPECT_TRUE(Object->TryGetBoolField("ADDED", bAdded) && bAdded);
		EXPECT_FALSE(Object->HasField("Key40"));
		Object->Values.GetKeys(Keys);
		// Keys still held 40 names from the earlier call, so a count of 40 also shows that GetKeys
		// replaces the array's contents instead of appending.
		ASSERT_EQ(Keys.Num(), 40);
		EXPECT_STREQ(*Keys[7], "Key8");
		EXPECT_STREQ(*Keys[39], "Added");
	}
}

// A document's values lie in blocks of their own: what is kept from it stays whole after the rest is gone,
// and may be let go on another thread.
TEST(JsonTest, ValuesKeptFromADocumentOutliveIt)
{
	TSharedPtr<FJsonObject> Root = Parse(R"({"inner": {"name": "a name longer than a short string", "n": 3}, "list": ["x", 2, true, null, {"k": "v"}]})");
	ASSERT_TRUE(Root.IsValid());
	TSharedPtr<FJsonObject> Inner = Root->GetObjectField("inner");
	TArray<TSharedPtr<FJsonValue>> List = Root->GetArrayField("list");
	// Drops the document's root before anything is read, leaving Inner and List as the holders of
	// their parts.
	Root.Reset();
	ASSERT_TRUE(Inner.IsValid());
	EXPECT_STREQ(*Inner->GetStringField("name"), "a name longer than a short string");
	EXPECT_EQ(Inner->GetNumberField("n"), 3.0);
	ASSERT_EQ(List.Num(), 5);
	EXPECT_STREQ(*List[0]->AsString(), "x");
	EXPECT_STREQ(*List[4]->AsObject()->GetStringField("k"), "v");
	// A kept object must still accept new members, not just reads, after its document is gone.
	Inner->SetStringField("added", "later");
	EXPECT_STREQ(*Inner->GetStringField("ADDED"), "later");
	Inner.Reset();
	// The list is moved into the lambda, so the other thread drops these references. The lambda is
	// mutable because Empty changes the captured array.
	std::thread Other([Kept = std::move(List)]() mutable { Kept.Empty(); });
	Other.join();
}

TEST(JsonTest, FaultsAreDescribed)
{
	struct FCase
	{
		FString Text;
		// True for text that is valid JSON but not an object: parsing fails, yet there is no
		// syntax fault to describe.
		bool bEmptyDescription;
	};
	// The last row nests 300 arrays. Without a depth limit it would be valid JSON and leave the
	// description empty like the first row, so a message here shows that the depth was refused.
	const FCase Cases[] = {
		{"[1, 2]", true},
		{"\"just a string\"", true},
		{"{\"a\": 1,}", false},
		{"{\"a\": NaN}", false},
		{"", false},
		{"{} trailing", false},
		{FString::ChrN(300, '[') + FString::ChrN(300, ']'), false},
	};
	for (const FCase& Case : Cases)
	{
		// Starts non-empty, so an empty result proves that the message was really overwritten.
		FString Error("unset");
		EXPECT_FALSE(Parse(Case.Text, &Error).IsValid()) << *Case.Text;
		EXPECT_EQ(Error.IsEmpty(), Case.bEmptyDescription) << *Case.Text << " -> " << *Error;
	}
	FString Error;
	Parse("{\"a\": }", &Error);
	EXPECT_TRUE(Error.Contains("line 1")) << *Error;
	EXPECT_FALSE(Error.Contains("json.exception")) << *Error;
	// Builds 200 nested objects around the number 1 by turning each "[" into {"k": and closing
	// with as many braces. This depth must still be accepted, which puts the limit somewhere from
	// 200 up to below 300.
	EXPECT_TRUE(Parse(FString::ChrN(200, '[').Replace("[", "{\"k\":") + "1" + FString::ChrN(200, '}')).IsValid());
}

TEST(JsonTest, PrettyWriterBytes)
{
	TSharedPtr<FJsonObject> Root = MakeShared<FJsonObject>();
	Root->SetStringField("pack_id", "moor \"one\"\n");
	Root->SetNumberField("seed", 12345);
	Root->SetNumberField("ratio", 0.1);
	Root->SetBoolField("ok", true);
	TSharedPtr<FJsonObject> Inner = MakeShared<FJsonObject>();
	Inner->SetNumberField("gold", -3);
	Root->SetObjectField("bag", Inner);
	Root->SetArrayField("items", {TSharedPtr<FJsonValue>(MakeShared<FJsonValueString>("sword")), TSharedPtr<FJsonValue>(MakeShared<FJsonValueNumber>(2.5))});
	Root->SetArrayField("empty", {});
	Root->SetObjectField("none", MakeShared<FJsonObject>());
	// The exact layout: CRLF line ends, one tab per level, members in the order they were set,
	// whole numbers without a fraction, empty containers on one line, and no line end after the
	// last brace.
	const FString Expected =
		"{\r\n"
		"\t\"pack_id\": \"moor \\\"one\\\"\\n\",\r\n"
		"\t\"seed\": 12345,\r\n"
		"\t\"ratio\": 0.1,\r\n"
		"\t\"ok\": true,\r\n"
		"\t\"bag\": {\r\n"
		"\t\t\"gold\": -3\r\n"
		"\t},\r\n"
		"\t\"items\": [\r\n"
		"\t\t\"sword\",\r\n"
		"\t\t2.5\r\n"
		"\t],\r\n"
		"\t\"empty\": [],\r\n"
		"\t\"none\": {}\r\n"
		"}";
	EXPECT_STREQ(*FJsonSerializer::ToPrettyString(Root), *Expected);
	EXPECT_STREQ(*FJsonSerializer::ToCondensedString(Inner), "{\"gold\":-3}");
	// What is written reads back the same.
	const TSharedPtr<FJsonObject> Back = Parse(FJsonSerializer::ToPrettyString(Root));
	ASSERT_TRUE(Back.IsValid());
	// Writing the parsed copy again must give the same text, so member order, escapes and number
	// forms all survive the round trip.
	EXPECT_STREQ(*FJsonSerializer::ToPrettyString(Back), *Expected);
}
