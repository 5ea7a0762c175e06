#pragma once

#include "CoreMinimal.h"

// Visible: drawn and clicked. Hidden: keeps its space, not drawn, not clicked, cannot hold focus.
// Collapsed: takes no space at all. HitTestInvisible: drawn, but neither it nor its children take the
// mouse. SelfHitTestInvisible: drawn; only its children take the mouse.
struct EVisibility
{
	enum class EValue : uint8
	{
		Visible,
		Collapsed,
		Hidden,
		HitTestInvisible,
		SelfHitTestInvisible,
	};

	static const EVisibility Visible;
	static const EVisibility Collapsed;
	static const EVisibility Hidden;
	static const EVisibility HitTestInvisible;
	static const EVisibility SelfHitTestInvisible;

	constexpr EVisibility() = default;
	constexpr explicit EVisibility(EValue InValue) : Value(InValue) {}

	bool IsVisible() const { return Value != EValue::Collapsed && Value != EValue::Hidden; }
	bool IsHitTestVisible() const { return Value == EValue::Visible; }
	bool AreChildrenHitTestVisible() const { return Value == EValue::Visible || Value == EValue::SelfHitTestInvisible; }
	bool operator==(const EVisibility& O) const { return Value == O.Value; }
	bool operator!=(const EVisibility& O) const { return Value != O.Value; }
	FString ToString() const;

	EValue Value = EValue::Visible;
};
