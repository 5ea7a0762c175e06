/*
 * Builds small WAV files in memory and checks what ParseWav makes of them: whether it accepts the
 * bytes, how it fills the record and which error text it gives. The first test runs a table in
 * which each row gets a fresh record and error string, so no row can pass on what an earlier one
 * left behind. The other two tests cover what byte counts cannot show: the order of the joined
 * samples, and the length that follows from byte count, rate and channels.
 */
#include "SoundFixture.h"

namespace
{
// One file and the full result expected for it. The zero defaults matter for rejected files: the
// record must stay empty even when the fmt chunk was fine, as in the "no samples" row. An accepted
// file must leave the error text empty.
struct FParseCase
{
	const char* Name;
	TArray<uint8> Bytes;
	bool bAccepted;
	int32 PcmBytes = 0;
	int32 Channels = 0;
	int32 Rate = 0;
	const char* Error = "";
};

// Count must not exceed Bytes.Num(), because Append reads that many bytes from a bare pointer.
TArray<uint8> FirstBytes(const TArray<uint8>& Bytes, int32 Count)
{
	TArray<uint8> Out;
	Out.Append(Bytes.GetData(), Count);
	return Out;
}
} // namespace

TEST(WavParseTest, AcceptsOnly16BitPcmMonoOrStereo)
{
	const TArray<uint8> Good = FWavBuilder().Fmt(1, 1, 8000, 16).Data(100).Get();
	// In the Chunk rows the first number is the size written in the chunk header and the second is
	// how many bytes follow, so 1000, 100 claims 900 bytes too many. The cut at 11 is one byte
	// short of the 12-byte RIFF header, and the cut at 19 is one short of that plus an 8-byte
	// chunk header. The float row is wrong in both format and bit depth and expects the format
	// error, so format must be checked first.
	const FParseCase Cases[] = {
		{"mono", Good, true, 100, 1, 8000},
		{"stereo, 48 kHz", FWavBuilder().Fmt(1, 2, 48000, 16).Data(400).Get(), true, 400, 2, 48000},
		{"unknown chunks skipped, fmt after data", FWavBuilder().Chunk("LIST", 7, 7).Data(10).Fmt(1, 1, 22050, 16).Get(), true, 10, 1, 22050},
		{"a longer fmt chunk", FWavBuilder().Fmt(1, 1, 8000, 16, 18).Data(10).Get(), true, 10, 1, 8000},
		{"a later fmt chunk overrides", FWavBuilder().Fmt(1, 1, 8000, 8).Fmt(1, 2, 11025, 16).Data(8).Get(), true, 8, 2, 11025},
		{"data chunks are joined", FWavBuilder().Fmt(1, 1, 8000, 16).Data(4).Data(6).Get(), true, 10, 1, 8000},
		{"an odd data chunk loses its last byte, and its pad byte is stepped over", FWavBuilder().Fmt(1, 1, 8000, 16).Data(5).Data(4).Get(), true, 8, 1, 8000},
		{"an odd last chunk without its pad byte", FWavBuilder().Fmt(1, 1, 8000, 16).Data(7, false).Get(), true, 6, 1, 8000},
		{"a partial stereo frame is cut", FWavBuilder().Fmt(1, 2, 8000, 16).Data(10).Get(), true, 8, 2, 8000},
		{"highest rate", FWavBuilder().Fmt(1, 1, 384000, 16).Data(4).Get(), true, 4, 1, 384000},

		{"too short for a header", FirstBytes(Good, 11), false, 0, 0, 0, "it is not a RIFF WAVE file"},
		{"not RIFF", FWavBuilder("RIFX").Fmt(1, 1, 8000, 16).Data(100).Get(), false, 0, 0, 0, "it is not a RIFF WAVE file"},
		{"not WAVE", FWavBuilder("RIFF", "AVI ").Fmt(1, 1, 8000, 16).Data(100).Get(), false, 0, 0, 0, "it is not a RIFF WAVE file"},
		{"header without chunks", FirstBytes(Good, 19), false, 0, 0, 0, "it holds no chunks"},
		{"no fmt chunk", FWavBuilder().Data(100).Get(), false, 0, 0, 0, "it has no format chunk"},
		{"fmt chunk too short", FWavBuilder().Fmt(1, 1, 8000, 16, 14).Data(100).Get(), false, 0, 0, 0, "it has no format chunk"},
		{"8-bit", FWavBuilder().Fmt(1, 1, 8000, 8).Data(100).Get(), false, 0, 0, 0, "it has 8 bits per sample instead of 16"},
		{"24-bit", FWavBuilder().Fmt(1, 1, 8000, 24).Data(102).Get(), false, 0, 0, 0, "it has 24 bits per sample instead of 16"},
		{"float", FWavBuilder().Fmt(3, 1, 8000, 32).Data(100).Get(), false, 0, 0, 0, "its samples are not integer PCM (format 3)"},
		{"16-bit but not PCM", FWavBuilder().Fmt(0xFFFE, 1, 8000, 16).Data(100).Get(), false, 0, 0, 0, "its samples are not integer PCM (format 65534)"},
		{"3 channels", FWavBuilder().Fmt(1, 3, 8000, 16).Data(120).Get(), false, 0, 0, 0, "it has 3 channels instead of 1 or 2"},
		{"no channels", FWavBuilder().Fmt(1, 0, 8000, 16).Data(100).Get(), false, 0, 0, 0, "it has 0 channels instead of 1 or 2"},
		{"rate 0", FWavBuilder().Fmt(1, 1, 0, 16).Data(100).Get(), false, 0, 0, 0, "its sample rate of 0 Hz is outside 1000 to 384000"},
		{"absurd rate", FWavBuilder().Fmt(1, 2, 4000000000u, 16).Data(100).Get(), false, 0, 0, 0, "its sample rate of 4000000000 Hz is outside 1000 to 384000"},
		{"rate just too high", FWavBuilder().Fmt(1, 1, 384001, 16).Data(100).Get(), false, 0, 0, 0, "its sample rate of 384001 Hz is outside 1000 to 384000"},
		{"no samples", FWavBuilder().Fmt(1, 1, 8000, 16).Get(), false, 0, 0, 0, "it holds no samples"},
		{"less than a frame", FWavBuilder().Fmt(1, 2, 8000, 16).Data(3).Get(), false, 0, 0, 0, "it holds no samples"},
		{"data chunk larger than the file", FWavBuilder().Fmt(1, 1, 8000, 16).Chunk("data", 1000, 100).Get(), false, 0, 0, 0, "it holds no samples"},
		// In 32-bit arithmetic the position plus this size wraps round and passes the bounds check.
		{"data chunk size near 4 GiB", FWavBuilder().Fmt(1, 1, 8000, 16).Chunk("data", 0xFFFFFFF0u, 64).Get(), false, 0, 0, 0, "it holds no samples"},
		{"fmt chunk larger than the file", FWavBuilder().Chunk("fmt ", 0xFFFFFFFFu, 16).Data(100).Get(), false, 0, 0, 0, "it has no format chunk"},
	};
	for (const FParseCase& Case : Cases)
	{
		FRpgWav Wav;
		FString Error;
		const bool bAccepted = ParseWav(Case.Bytes, Wav, Error);
		// A failed EXPECT lets the remaining rows run, so the row's name is needed to tell which
		// one failed.
		EXPECT_EQ(bAccepted, Case.bAccepted) << Case.Name << ": " << *Error;
		EXPECT_EQ(Wav.Pcm.Num(), Case.PcmBytes) << Case.Name;
		EXPECT_EQ(Wav.Channels, Case.Channels) << Case.Name;
		EXPECT_EQ(Wav.SampleRate, Case.Rate) << Case.Name;
		EXPECT_STREQ(*Error, Case.Error) << Case.Name;
	}
}

TEST(WavParseTest, KeepsTheSamplesInFileOrder)
{
	// Two data chunks, the first odd: its last byte (5) and its pad byte are left out.
	FRpgWav Wav;
	FString Error;
	ASSERT_TRUE(ParseWav(FWavBuilder().Fmt(1, 1, 8000, 16).Data(5).Data(4).Get(), Wav, Error)) << *Error;
	// The builder's fill values count on from one data chunk to the next: 1 to 5, then 6 to 9. A
	// missing 5 with 6 right after 4 shows that the cut and the join both happened at the right
	// byte.
	const uint8 Expected[] = {1, 2, 3, 4, 6, 7, 8, 9};
	ASSERT_EQ(Wav.Pcm.Num(), 8);
	for (int32 i = 0; i < 8; ++i)
	{
		EXPECT_EQ(Wav.Pcm[i], Expected[i]) << i;
	}
}

TEST(WavParseTest, LengthFollowsRateAndChannels)
{
	struct FCase
	{
		uint32 Rate;
		uint16 Channels;
		double Seconds;
	};
	// Half a second of 44100 Hz stereo is 22050 frames of 4 bytes, 88200 bytes in all; a length
	// that ignored the channels would come out as 1.0.
	const FCase Cases[] = {{8000, 1, 1.0}, {44100, 2, 0.5}, {384000, 2, 0.25}};
	for (const FCase& Case : Cases)
	{
		FRpgWav Wav;
		FString Error;
		ASSERT_TRUE(ParseWav(FWavBuilder::Pcm16(Case.Rate, Case.Channels, Case.Seconds), Wav, Error)) << *Error;
		EXPECT_DOUBLE_EQ(Wav.GetLength(), Case.Seconds) << Case.Rate;
	}
	EXPECT_DOUBLE_EQ(FRpgWav().GetLength(), 0.0) << "an empty record divides by one, not zero";
}
