/*
 * Builds widget trees out of chained C++ expressions. The macros give a widget class a nested
 * FArguments struct whose setters return the struct, so a call chain fills it in place. SNew and
 * SAssignNew create a TSlateDecl holding the extra Construct values, and its <<= operator takes
 * the finished arguments, makes the widget, constructs it, links its children and hands it out.
 * Because <<= binds more loosely than calls, [] and +, the chain is complete before the widget
 * exists.
 */
#pragma once

#include "CoreMinimal.h"
#include "Layout/Margin.h"
#include "Layout/Visibility.h"
#include "Misc/Attribute.h"
#include "Types/SlateEnums.h"
#include "Widgets/SWidget.h"

#include <functional>
#include <tuple>

using FSimpleDelegate = TDelegate<void()>;

// The arguments every widget takes, before its own.
template <typename ArgsType>
struct TSlateBaseNamedArgs
{
	TAttribute<EVisibility> _Visibility;

	ArgsType& Visibility(const TAttribute<EVisibility>& InVisibility)
	{
		_Visibility = InVisibility;
		// The cast to the derived struct lets the chain go on with the widget's own setters after
		// this one.
		return static_cast<ArgsType&>(*this);
	}
	template <typename F>
	ArgsType& Visibility_Lambda(F&& Function)
	{
		_Visibility = TAttribute<EVisibility>::CreateLambda(std::forward<F>(Function));
		return static_cast<ArgsType&>(*this);
	}
};

// A slot given in the arguments: one child widget.
struct FSlateNamedSlot
{
	// Starts as the null widget, since a TSharedRef cannot be empty; a slot left unfilled still
	// holds a widget.
	TSharedRef<SWidget> Widget = SNullWidget::NullWidget;
};

// Ends at the open constructor, so a use must be followed by an optional initialiser list and a
// body. The WidgetArgsType alias lets the later macros name the struct without being told the
// widget.
#define SLATE_BEGIN_ARGS(WidgetType) \
public: \
	struct FArguments : public TSlateBaseNamedArgs<FArguments> \
	{ \
		using WidgetArgsType = FArguments; \
		FArguments()

#define SLATE_END_ARGS() \
	};

// The {} zeroes plain types, so an argument with no default in the constructor reads as 0, false
// or null rather than garbage.
#define SLATE_ARGUMENT(ArgType, ArgName) \
	ArgType _##ArgName{}; \
	WidgetArgsType& ArgName(ArgType InArg) \
	{ \
		_##ArgName = std::move(InArg); \
		return *this; \
	}

// The unsuffixed object-and-method form binds through CreateUObject; a plain C++ object needs
// _Raw, and must then outlive the binding.
#define SLATE_ATTRIBUTE(AttrType, AttrName) \
	TAttribute<AttrType> _##AttrName; \
	WidgetArgsType& AttrName(const TAttribute<AttrType>& InAttribute) \
	{ \
		_##AttrName = InAttribute; \
		return *this; \
	} \
	template <typename ObjectType, typename MethodType> \
	WidgetArgsType& AttrName(ObjectType* InObject, MethodType InMethod) \
	{ \
		_##AttrName = TAttribute<AttrType>::CreateUObject(InObject, InMethod); \
		return *this; \
	} \
	template <typename F> \
	WidgetArgsType& AttrName##_Lambda(F&& InFunction) \
	{ \
		_##AttrName = TAttribute<AttrType>::CreateLambda(std::forward<F>(InFunction)); \
		return *this; \
	} \
	template <typename ObjectType, typename MethodType> \
	WidgetArgsType& AttrName##_Raw(ObjectType* InObject, MethodType InMethod) \
	{ \
		_##AttrName = TAttribute<AttrType>::CreateRaw(InObject, InMethod); \
		return *this; \
	} \
	template <typename ObjectType, typename MethodType> \
	WidgetArgsType& AttrName##_UObject(ObjectType* InObject, MethodType InMethod) \
	{ \
		_##AttrName = TAttribute<AttrType>::CreateUObject(InObject, InMethod); \
		return *this; \
	} \
	WidgetArgsType& AttrName##_Static(AttrType (*InFunction)()) \
	{ \
		_##AttrName = TAttribute<AttrType>::CreateStatic(InFunction); \
		return *this; \
	}

// Payload values are handed over when the delegate is made, so one handler can serve several
// widgets, each with its own value.
#define SLATE_EVENT(DelegateName, EventName) \
	DelegateName _##EventName; \
	WidgetArgsType& EventName(const DelegateName& InDelegate) \
	{ \
		_##EventName = InDelegate; \
		return *this; \
	} \
	template <typename ObjectType, typename MethodType, typename... PayloadTypes> \
	WidgetArgsType& EventName(ObjectType* InObject, MethodType InMethod, PayloadTypes... InPayload) \
	{ \
		_##EventName = DelegateName::CreateUObject(InObject, InMethod, InPayload...); \
		return *this; \
	} \
	template <typename F> \
	WidgetArgsType& EventName##_Lambda(F&& InFunction) \
	{ \
		_##EventName = DelegateName::CreateLambda(std::forward<F>(InFunction)); \
		return *this; \
	} \
	template <typename ObjectType, typename MethodType, typename... PayloadTypes> \
	WidgetArgsType& EventName##_Raw(ObjectType* InObject, MethodType InMethod, PayloadTypes... InPayload) \
	{ \
		_##EventName = DelegateName::CreateRaw(InObject, InMethod, InPayload...); \
		return *this; \
	} \
	template <typename ObjectType, typename MethodType, typename... PayloadTypes> \
	WidgetArgsType& EventName##_UObject(ObjectType* InObject, MethodType InMethod, PayloadTypes... InPayload) \
	{ \
		_##EventName = DelegateName::CreateUObject(InObject, InMethod, InPayload...); \
		return *this; \
	}

#define SLATE_NAMED_SLOT(DeclarationType, SlotName) \
	FSlateNamedSlot _##SlotName; \
	DeclarationType& SlotName(const TSharedRef<SWidget>& InChild) \
	{ \
		_##SlotName.Widget = InChild; \
		return *this; \
	}

#define SLATE_DEFAULT_SLOT(DeclarationType, SlotName) \
	SLATE_NAMED_SLOT(DeclarationType, SlotName) \
	DeclarationType& operator[](const TSharedRef<SWidget>& InChild) \
	{ \
		_##SlotName.Widget = InChild; \
		return *this; \
	}

// Slots added with "+ SVerticalBox::Slot()...".
#define SLATE_SLOT_ARGUMENT(SlotType, SlotsName) \
	TArray<SlotType> _##SlotsName; \
	WidgetArgsType& operator+(const SlotType& InSlot) \
	{ \
		_##SlotsName.Add(InSlot); \
		return *this; \
	}

// The builder SNew and SAssignNew make: "<<=" with the finished arguments makes the widget, runs
// Construct (with any extra arguments given to SNew) and hands it out.
template <typename WidgetType, typename... RequiredArgTypes>
class TSlateDecl
{
public:
	explicit TSlateDecl(RequiredArgTypes... InRequired) : Required(std::move(InRequired)...) {}

	template <typename T>
	TSlateDecl&& Expose(TSharedPtr<T>& OutWidget) &&
	{
		// Holds a reference to the caller's variable, so the builder must be used up while that
		// variable lives; SAssignNew does so within one expression.
		Assign = [&OutWidget](const TSharedRef<WidgetType>& W) { OutWidget = W; };
		return std::move(*this);
	}

	TSharedRef<WidgetType> operator<<=(const typename WidgetType::FArguments& InArgs) &&
	{
		TSharedRef<WidgetType> Widget = MakeShared<WidgetType>();
		Widget->SWidgetConstruct(InArgs);
		// std::apply spreads the tuple into separate arguments. They arrive as lvalues, so
		// Construct cannot take them by rvalue reference.
		std::apply([&](auto&... Extra) { Widget->Construct(InArgs, Extra...); }, Required);
		// Comes after Construct, so that children added there are already in place.
		Widget->AssignParentToChildren();
		if (Assign)
		{
			// Runs last, so during Construct, and while the arguments are evaluated, the
			// SAssignNew variable still has its old value.
			Assign(Widget);
		}
		return Widget;
	}

private:
	std::tuple<RequiredArgTypes...> Required;
	std::function<void(const TSharedRef<WidgetType>&)> Assign;
};

template <typename WidgetType, typename... RequiredArgTypes>
TSlateDecl<WidgetType, std::decay_t<RequiredArgTypes>...> MakeTDecl(RequiredArgTypes&&... InRequired)
{
	return TSlateDecl<WidgetType, std::decay_t<RequiredArgTypes>...>(std::forward<RequiredArgTypes>(InRequired)...);
}

#define SNew(WidgetType, ...) MakeTDecl<WidgetType>(__VA_ARGS__) <<= typename WidgetType::FArguments()
#define SAssignNew(ExposeAs, WidgetType, ...) MakeTDecl<WidgetType>(__VA_ARGS__).Expose(ExposeAs) <<= typename WidgetType::FArguments()
