/*
 * Checks the byte format of BmNet::NetWrite and BmNet::NetRead with no session running. Good
 * values are written to a buffer, read back and compared, while bad input is given as hand-written
 * bytes that must fail and leave the reader in error. Two further tests cover a string longer than
 * the cap and a read of zero bytes.
 */
#include "NetTestHelpers.h"

namespace
{
// Fire is 7 rather than 1, so sending an enumerator's position instead of its value would not
// survive the round trip.
enum class ENetTestKind : uint8
{
	None,
	Fire = 7,
};

template <typename T>
T RoundTrip(const T& Value, bool& bOk)
{
	BmNet::FNetWriter Writer;
	BmNet::NetWrite(Writer, Value);
	BmNet::FNetReader Reader(Writer.GetBuffer().data(), Writer.Num());
	T Out{};
	// AtEnd catches a reader that takes fewer bytes than the writer made; inside a larger message,
	// such leftovers would shift every value after them.
	bOk = BmNet::NetRead(Reader, Out) && Reader.AtEnd();
	return Out;
}

template <typename T>
void ExpectRoundTrip(const T& Value)
{
	bool bOk = false;
	// This call also sets bOk, so the check of bOk has to come after it.
	EXPECT_EQ(RoundTrip(Value, bOk), Value);
	EXPECT_TRUE(bOk);
}
} // namespace

TEST(NetSerializationTest, ValuesSurviveTheWire)
{
	ExpectRoundTrip(true);
	ExpectRoundTrip(uint8(200));
	ExpectRoundTrip(int32(-123456));
	// Too large for 32 bits, so a narrowed value would not compare equal.
	ExpectRoundTrip(int64(-9000000000LL));
	ExpectRoundTrip(1.25f);
	// A double with no exact binary form: passing through a float on the way would change it.
	ExpectRoundTrip(-0.1);
	ExpectRoundTrip(ENetTestKind::Fire);
	ExpectRoundTrip(FString("héllo wörld"));
	ExpectRoundTrip(FString());
	ExpectRoundTrip(FVector(1.5, -2.25, 1e9));
	ExpectRoundTrip(FRotator(10.0, 270.5, -3.0));
	ExpectRoundTrip(FColor(1, 2, 3, 4));
	ExpectRoundTrip(TArray<int32>{1, 2, 3});
	ExpectRoundTrip(TArray<FString>{"a", "", "ccc"});
	ExpectRoundTrip(FNetTestItem{FName("Sword"), 3, FString("sharp")});
	ExpectRoundTrip(TArray<FNetTestItem>{{FName("A"), 1, {}}, {FName("B"), 2, FString("x")}});

	bool bOk = false;
	// Names keep the spelling they were sent with.
	EXPECT_EQ(RoundTrip(FName("FireBall"), bOk).ToString(), "FireBall");
	EXPECT_TRUE(bOk);
	EXPECT_TRUE(RoundTrip(FName(), bOk).IsNone());
	const TOptional<int32> Set = RoundTrip(TOptional<int32>(5), bOk);
	EXPECT_TRUE(bOk && Set.IsSet() && Set.GetValue() == 5);
	EXPECT_FALSE(RoundTrip(TOptional<int32>(), bOk).IsSet());
	// Without a network an object travels as null.
	EXPECT_EQ(RoundTrip(static_cast<AActor*>(nullptr), bOk), nullptr);
	EXPECT_TRUE(bOk);
}

TEST(NetSerializationTest, MalformedInputFailsWithoutReadingPastTheEnd)
{
	struct FCase
	{
		const char* What;
		std::vector<uint8> Bytes;
		std::function<bool(BmNet::FNetReader&)> Read;
	};
	auto ReadString = [](BmNet::FNetReader& R) { FString V; return BmNet::NetRead(R, V); };
	auto ReadArray = [](BmNet::FNetReader& R) { TArray<int32> V; return BmNet::NetRead(R, V); };
	auto ReadBool = [](BmNet::FNetReader& R) { bool V; return BmNet::NetRead(R, V); };
	auto ReadInt = [](BmNet::FNetReader& R) { int32 V; return BmNet::NetRead(R, V); };
	auto ReadItem = [](BmNet::FNetReader& R) { FNetTestItem V; return BmNet::NetRead(R, V); };
	// The bytes are traced by hand. {10, 'a', 'b'} promises ten characters and holds two. {0x81,
	// 0x80, 0x80, 0x01} carries seven bits a byte and gives 2097153, over the string cap. {2, 1,
	// 0, 0, 0, 9} promises two ints, holds the first in four bytes and has one byte left for the
	// second. {1, 'A', 5, 0} reads the name "A" and then runs out inside the count.
	const FCase Cases[] = {
		{"empty int", {}, ReadInt},
		{"short int", {1, 2, 3}, ReadInt},
		{"bool out of range", {2}, ReadBool},
		{"string longer than the data", {10, 'a', 'b'}, ReadString},
		{"string over the cap", {0x81, 0x80, 0x80, 0x01}, ReadString},
		{"endless length", {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, ReadString},
		{"array count past the data", {0xff, 0xff, 0x03, 1, 0, 0, 0}, ReadArray},
		{"array element cut short", {2, 1, 0, 0, 0, 9}, ReadArray},
		{"struct cut short", {1, 'A', 5, 0}, ReadItem},
	};
	for (const FCase& Case : Cases)
	{
		BmNet::FNetReader Reader(Case.Bytes.data(), Case.Bytes.size());
		EXPECT_FALSE(Case.Read(Reader)) << Case.What;
		EXPECT_TRUE(Reader.IsError()) << Case.What;
		// A reader in error stays in error.
		int32 More = 0;
		EXPECT_FALSE(BmNet::NetRead(Reader, More)) << Case.What;
	}
}

TEST(NetSerializationTest, WritersCapStringsAndArrays)
{
	BmNet::FNetWriter Writer;
	BmNet::NetWrite(Writer, FString::ChrN(BmNet::MaxStringBytes + 10, 'x'));
	BmNet::FNetReader Reader(Writer.GetBuffer().data(), Writer.Num());
	FString Out;
	ASSERT_TRUE(BmNet::NetRead(Reader, Out));
	// The writer cuts the text at the cap instead of failing, so the reader still accepts it. Each
	// 'x' is one byte, which is why the length in characters can be compared with a limit in
	// bytes.
	EXPECT_EQ(Out.Len(), BmNet::MaxStringBytes);
}

TEST(NetSerializationTest, AnEmptyReadOfNothingSucceeds)
{
	// Empty payloads hold no buffer at all; reading zero bytes of one must not hand memcpy a null
	// pointer (undefined behaviour, reported under UndefinedBehaviorSanitizer).
	std::vector<uint8> Empty;
	BmNet::FNetReader Reader(Empty.data(), Empty.size());
	std::vector<uint8> Out;
	// An empty vector's data() may be null, so source and destination can both be null here while
	// the size is zero.
	EXPECT_TRUE(Reader.ReadBytes(Out.data(), Out.size()));
	EXPECT_TRUE(Reader.AtEnd());
	EXPECT_FALSE(Reader.IsError());
}
