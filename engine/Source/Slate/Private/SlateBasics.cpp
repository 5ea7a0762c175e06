/*
 * Small building blocks for widgets: text and visibility values, default styles, and the list of
 * draw elements that painting fills. The Make functions discard whatever could not be seen and
 * append the rest, so the list keeps the order of the calls. Clip rectangles are stored with the
 * elements and not applied to their shapes here.
 */
#include "Internationalization/Text.h"
#include "Layout/Visibility.h"
#include "Rendering/DrawElements.h"
#include "Styling/CoreStyle.h"

#include <cctype>

const FText& FText::GetEmpty()
{
	// Built on the first call and shared from then on, so the returned reference stays valid until
	// the program exits.
	static const FText Empty;
	return Empty;
}

bool FText::IsEmptyOrWhitespace() const
{
	for (char C : Str.ToStdString())
	{
		// isspace is undefined for negative values, which bytes of non-ASCII text can be where
		// char is signed.
		if (!std::isspace(static_cast<unsigned char>(C)))
		{
			return false;
		}
	}
	// Empty text ends up here too, as the loop never runs.
	return true;
}

const EVisibility EVisibility::Visible(EVisibility::EValue::Visible);
const EVisibility EVisibility::Collapsed(EVisibility::EValue::Collapsed);
const EVisibility EVisibility::Hidden(EVisibility::EValue::Hidden);
const EVisibility EVisibility::HitTestInvisible(EVisibility::EValue::HitTestInvisible);
const EVisibility EVisibility::SelfHitTestInvisible(EVisibility::EValue::SelfHitTestInvisible);

FString EVisibility::ToString() const
{
	switch (Value)
	{
	case EValue::Visible: return "Visible";
	case EValue::Collapsed: return "Collapsed";
	case EValue::Hidden: return "Hidden";
	case EValue::HitTestInvisible: return "HitTestInvisible";
	case EValue::SelfHitTestInvisible: return "SelfHitTestInvisible";
	}
	return "Visible";
}

bool FSlateFontInfo::IsBold() const
{
	return TypefaceFontName == FName("Bold");
}

FSlateFontInfo FCoreStyle::GetDefaultFontStyle(FName TypefaceFontName, int32 Size)
{
	// Any name other than Bold falls back to Regular.
	return FSlateFontInfo(TypefaceFontName == FName("Bold") ? FName("Bold") : FName("Regular"), Size);
}

const FSlateBrush* FCoreStyle::GetDefaultBorderBrush()
{
	// Shared and never changed after it is made.
	static const FSlateColorBrush Brush(FLinearColor(0.1f, 0.1f, 0.1f, 1.0f));
	return &Brush;
}

void FSlateDrawElement::MakeBox(FSlateWindowElementList& List, int32 LayerId, const FGeometry& Geometry, const FSlateBrush* Brush, const FSlateRect& ClipRect, const FLinearColor& Tint)
{
	if (!Brush || Brush->DrawAs == ESlateBrushDrawType::NoDrawType)
	{
		return;
	}
	// The brush colour and the tint are multiplied per channel, so a brush at 0.1 with a tint of
	// 0.5 gives 0.05.
	MakeRect(List, LayerId, Geometry.GetLayoutRect(), ClipRect, Brush->TintColor.GetSpecifiedColor() * Tint);
}

void FSlateDrawElement::MakeRect(FSlateWindowElementList& List, int32 LayerId, const FSlateRect& Rect, const FSlateRect& ClipRect, const FLinearColor& Color)
{
	if (Rect.IsEmpty() || Rect.IntersectionWith(ClipRect).IsEmpty() || Color.A <= 0.0f)
	{
		return;
	}
	FSlateDrawElement E;
	E.Kind = EKind::Box;
	E.LayerId = LayerId;
	// The whole rectangle is kept even if partly clipped; ClipRect travels with it for the
	// renderer to apply.
	E.Rect = Rect;
	E.ClipRect = ClipRect;
	E.Color = Color;
	List.Add(std::move(E));
}

void FSlateDrawElement::MakeOutline(FSlateWindowElementList& List, int32 LayerId, const FSlateRect& R, const FSlateRect& ClipRect, const FLinearColor& Color)
{
	// The top and bottom edges take the full width and the sides fit between them. For a 10 by 10
	// rectangle at the origin the sides run from 1 to 9, so no corner is drawn twice, which would
	// show with a translucent colour.
	MakeRect(List, LayerId, FSlateRect(R.Left, R.Top, R.Right, R.Top + 1.0f), ClipRect, Color);
	MakeRect(List, LayerId, FSlateRect(R.Left, R.Bottom - 1.0f, R.Right, R.Bottom), ClipRect, Color);
	MakeRect(List, LayerId, FSlateRect(R.Left, R.Top + 1.0f, R.Left + 1.0f, R.Bottom - 1.0f), ClipRect, Color);
	MakeRect(List, LayerId, FSlateRect(R.Right - 1.0f, R.Top + 1.0f, R.Right, R.Bottom - 1.0f), ClipRect, Color);
}

void FSlateWindowElementList::Add(FSlateDrawElement&& Element)
{
	Elements.Add(std::move(Element));
}

TArray<FString> FSlateWindowElementList::GetTexts() const
{
	TArray<FString> Out;
	for (const FSlateDrawElement& E : Elements)
	{
		if (E.Kind == FSlateDrawElement::EKind::Text)
		{
			Out.Add(E.Text);
		}
	}
	return Out;
}

const FSlateDrawElement* FSlateWindowElementList::FindText(const FString& Part) const
{
	for (const FSlateDrawElement& E : Elements)
	{
		// The match is by bytes and respects case, and the first match in list order wins. The
		// returned pointer refers into the list, so it must not be kept once the list changes.
		if (E.Kind == FSlateDrawElement::EKind::Text && E.Text.ToStdString().find(Part.ToStdString()) != std::string::npos)
		{
			return &E;
		}
	}
	return nullptr;
}
