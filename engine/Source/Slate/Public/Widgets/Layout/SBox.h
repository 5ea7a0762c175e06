/*
 * Lets a widget tree fix a child's width, height or both. Each override is an attribute holding an
 * optional size, so it can be a constant, a getter that changes its answer, or absent.
 */
#pragma once

#include "Widgets/SCompoundWidget.h"

// A size that may be unset.
struct FOptionalSize
{
	FOptionalSize() = default;
	// Zero counts as a set size; only the default constructor leaves it unset.
	FOptionalSize(float InSize) : Size(InSize), bIsSet(true) {}
	bool IsSet() const { return bIsSet; }
	// Gives 0 when unset, so check IsSet first.
	float Get() const { return Size; }

private:
	float Size = 0.0f;
	bool bIsSet = false;
};

// One child with an exact width and/or height when those are given.
class SBox : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SBox) : _HAlign(HAlign_Fill), _VAlign(VAlign_Fill) {}
		SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
		SLATE_ARGUMENT(EVerticalAlignment, VAlign)
		SLATE_ARGUMENT(FMargin, Padding)
		SLATE_ATTRIBUTE(FOptionalSize, WidthOverride)
		SLATE_ATTRIBUTE(FOptionalSize, HeightOverride)
		SLATE_DEFAULT_SLOT(FArguments, Content)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	void SetContent(const TSharedRef<SWidget>& InContent);
	void SetWidthOverride(const TAttribute<FOptionalSize>& InWidth) { WidthOverride = InWidth; }
	void SetHeightOverride(const TAttribute<FOptionalSize>& InHeight) { HeightOverride = InHeight; }

protected:
	FVector2D ComputeDesiredSize(float MaxWidth) const override;

private:
	// An attribute that was never given also reads as an unset size.
	TAttribute<FOptionalSize> WidthOverride;
	TAttribute<FOptionalSize> HeightOverride;
};
