/*
 * Builds two Slate widgets, a full page of text with an optional button and a one-line chat entry,
 * and supplies the text helpers that the chat entry needs. Both widgets keep the delegates given
 * to Construct and report back through them. The chat entry shortens its text after each change,
 * counting Unicode code points rather than bytes so that a cut never splits a character's
 * encoding. Its bCommitted flag is shared by the Escape and commit handlers, so OnCommit fires at
 * most once per widget, with an empty string meaning that nothing is sent.
 */
#include "RpgScreens.h"

#include "Styling/CoreStyle.h"
#include "Styling/SlateBrush.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SScrollBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

#include <string>

namespace
{
// Writes one code point as UTF-8: the first byte tells the length, and each following byte carries
// six bits. 0x20AC takes three bytes: E2, 82, AC.
void AppendCodePoint(std::string& Out, uint32 Code)
{
	if (Code < 0x80)
	{
		Out += static_cast<char>(Code);
	}
	else if (Code < 0x800)
	{
		Out += static_cast<char>(0xC0 | (Code >> 6));
		Out += static_cast<char>(0x80 | (Code & 0x3F));
	}
	else if (Code < 0x10000)
	{
		Out += static_cast<char>(0xE0 | (Code >> 12));
		Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
		Out += static_cast<char>(0x80 | (Code & 0x3F));
	}
	else
	{
		Out += static_cast<char>(0xF0 | (Code >> 18));
		Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
		Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
		Out += static_cast<char>(0x80 | (Code & 0x3F));
	}
}

// One brush for every page.
const FSlateBrush* PageBrush()
{
	// Static because the border keeps only a pointer to its brush, which therefore has to outlive
	// every page.
	static const FSlateColorBrush Brush(FLinearColor(0.02f, 0.02f, 0.03f, 0.97f));
	return &Brush;
}
} // namespace

namespace RpgText
{
// Decodes UTF-8 strictly. Each byte that can't start a valid sequence becomes 0xFFFD, so bad input
// still gives a result that can be counted and written back.
TArray<uint32> CodePoints(const FString& Text)
{
	TArray<uint32> Out;
	const std::string Bytes = Text.ToStdString();
	const size_t Len = Bytes.size();
	for (size_t i = 0; i < Len;)
	{
		const uint8 C = static_cast<uint8>(Bytes[i]);
		// The number of bytes that follow, read from the high bits of the first byte; -1 marks a
		// byte that can't begin a character.
		const int32 Extra = C < 0x80 ? 0 : (C >> 5) == 0x6 ? 1 : (C >> 4) == 0xE ? 2 : (C >> 3) == 0x1E ? 3 : -1;
		uint32 Code = Extra == 0 ? C : Extra == 1 ? (C & 0x1F) : Extra == 2 ? (C & 0x0F) : (C & 0x07);
		bool bOk = Extra >= 0 && i + Extra < Len;
		for (int32 k = 1; bOk && k <= Extra; ++k)
		{
			const uint8 Next = static_cast<uint8>(Bytes[i + k]);
			bOk = (Next & 0xC0) == 0x80;
			Code = (Code << 6) | (Next & 0x3F);
		}
		static const uint32 Smallest[] = {0, 0x80, 0x800, 0x10000};
		// Refuses values written with more bytes than they need (C0 80 would decode to 0), those
		// above 0x10FFFF and the surrogate range. Testing bOk first also keeps an Extra of -1 from
		// indexing Smallest.
		if (bOk && (Code < Smallest[Extra] || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)))
		{
			bOk = false;
		}
		if (!bOk)
		{
			Out.Add(0xFFFD);
			// Only one byte is skipped, so valid text right after a broken start survives: E2 41
			// 42 gives 0xFFFD, A, B.
			++i;
			continue;
		}
		Out.Add(Code);
		i += static_cast<size_t>(Extra) + 1;
	}
	return Out;
}

FString FromCodePoints(const TArray<uint32>& Codes, int32 Count)
{
	std::string Out;
	// A Count beyond the end returns the whole text, and one of zero or less returns an empty
	// string.
	for (int32 i = 0; i < FMath::Min(Count, Codes.Num()); ++i)
	{
		AppendCodePoint(Out, Codes[i]);
	}
	return FString(Out.c_str());
}

// Counts code points, not what the eye sees as one character: a letter followed by a separate
// combining accent counts as two.
FString LeftCharacters(const FString& Text, int32 Count)
{
	return FromCodePoints(CodePoints(Text), Count);
}
} // namespace RpgText

void SRpgScreen::Construct(const FArguments& InArgs)
{
	OnButton = InArgs._OnButton;
	OnEscape = InArgs._OnEscape;
	const FLinearColor Gold(1.0f, 0.82f, 0.35f, 1.0f);
	// The click lambda captures this copy by value, so it doesn't depend on the widget's own
	// pointer.
	FSimpleDelegate Button = OnButton;
	// Only the body has a filling slot, and it scrolls, so a long text leaves the title, status
	// and button in view. An empty button text collapses the button.
	ChildSlot
	[
		SNew(SBorder)
		.BorderImage(PageBrush())
		.Padding(FMargin(40.0f, 30.0f))
		.HAlign(HAlign_Center)
		.VAlign(VAlign_Fill)
		[
			SNew(SBox)
			.WidthOverride(900.0f)
			[
				SNew(SVerticalBox)
				+ SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 16)
				[
					SNew(STextBlock).Text(FText::FromString(InArgs._Title)).Font(FCoreStyle::GetDefaultFontStyle("Bold", 26)).ColorAndOpacity(Gold)
				]
				+ SVerticalBox::Slot().FillHeight(1.0f)
				[
					SNew(SScrollBox)
					+ SScrollBox::Slot().Padding(0, 0, 12, 0)
					[
						SNew(STextBlock).Text(FText::FromString(InArgs._Body)).Font(FCoreStyle::GetDefaultFontStyle("Regular", 13)).ColorAndOpacity(FLinearColor(0.92f, 0.92f, 0.86f, 1.0f)).AutoWrapText(true)
					]
				]
				+ SVerticalBox::Slot().AutoHeight().Padding(0, 14, 0, 0)
				[
					SNew(STextBlock).Text(InArgs._Status).Font(FCoreStyle::GetDefaultFontStyle("Regular", 14)).ColorAndOpacity(Gold).AutoWrapText(true)
				]
				+ SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Right).Padding(0, 10, 0, 0)
				[
					SNew(SButton)
					.ContentPadding(FMargin(24.0f, 6.0f))
					.Visibility(InArgs._ButtonText.IsEmpty() ? EVisibility::Collapsed : EVisibility::Visible)
					.OnClicked_Lambda([Button]() {
						Button.ExecuteIfBound();
						return FReply::Handled();
					})
					[
						SNew(STextBlock).Text(FText::FromString(InArgs._ButtonText)).Font(FCoreStyle::GetDefaultFontStyle("Regular", 14))
					]
				]
			]
		]
	];
}

FReply SRpgScreen::OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent)
{
	const FKey Key = InKeyEvent.GetKey();
	// The keys depend on the delegate being bound, not on the button being shown, so a page
	// without button text can still react to Enter and Space.
	if ((Key == EKeys::Enter || Key == EKeys::SpaceBar) && OnButton.IsBound())
	{
		OnButton.Execute();
		return FReply::Handled();
	}
	if (Key == EKeys::Escape && OnEscape.IsBound())
	{
		OnEscape.Execute();
		return FReply::Handled();
	}
	// Unhandled keys travel on to the parent widgets.
	return FReply::Unhandled();
}

void SRpgChatLine::Construct(const FArguments& InArgs)
{
	OnCommit = InArgs._OnCommit;
	ChildSlot
	[
		SNew(SBox)
		.HAlign(HAlign_Left)
		.VAlign(VAlign_Bottom)
		.Padding(FMargin(30.0f, 0.0f, 0.0f, 150.0f))
		[
			SNew(SBox)
			.WidthOverride(560.0f)
			[
				SAssignNew(TextBox, SEditableTextBox)
				.Font(FCoreStyle::GetDefaultFontStyle("Regular", 13))
				.HintText(FText::FromString("Say something to everyone (Enter sends, Escape closes)"))
				.OnTextChanged(this, &SRpgChatLine::LimitTextLength)
				.OnTextCommitted(this, &SRpgChatLine::HandleTextCommitted)
			]
		]
	];
}

FReply SRpgChatLine::OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent)
{
	if (InKeyEvent.GetKey() == EKeys::Escape && !bCommitted)
	{
		// Set before the delegate runs: if the receiver removes this widget, the text box may lose
		// focus and commit again, and the flag then stops a second report.
		bCommitted = true;
		OnCommit.ExecuteIfBound(FString());
		return FReply::Handled();
	}
	return FReply::Unhandled();
}

void SRpgChatLine::LimitTextLength(const FText& NewText)
{
	const TArray<uint32> Codes = RpgText::CodePoints(NewText.ToString());
	if (Codes.Num() > MaxCharacters)
	{
		// If setting the text reports another change, the shortened text is within the limit and
		// this handler does nothing the second time.
		TextBox->SetText(FText::FromString(RpgText::FromCodePoints(Codes, MaxCharacters)));
	}
}

void SRpgChatLine::HandleTextCommitted(const FText& Text, ETextCommit::Type CommitType)
{
	// A Default commit comes neither from Enter nor from leaving the box, so the line stays open.
	// Every other way of ending except Enter, such as losing focus, reports an empty string, just
	// as Escape does.
	if (bCommitted || CommitType == ETextCommit::Default)
	{
		return;
	}
	bCommitted = true;
	OnCommit.ExecuteIfBound(CommitType == ETextCommit::OnEnter ? Text.ToString() : FString());
}
