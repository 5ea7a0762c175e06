/*
 * Lets an input test press keys, run frames and check which action handlers ran. A fixture builds
 * one player input, one component and one mapping context; a test maps keys to actions in the
 * context, binds the actions to the listener through the component and adds the context to the
 * player input. Press and Release hand in key events, and Frame processes them against the
 * component. The listener logs each handler call as a word, which a test then reads back as one
 * string.
 */
#pragma once

#include "EnhancedInputComponent.h"
#include "EnhancedInputSubsystems.h"
#include "EnhancedPlayerInput.h"
#include "InputAction.h"
#include "InputMappingContext.h"
#include "InputModifiers.h"

#include <gtest/gtest.h>

// Records what its handlers saw, in order.
class UInputTestListener : public UObject
{
	GENERATED_BODY(UInputTestListener, UObject)

public:
	TArray<FString> Calls;
	FVector2D LastAxis = FVector2D(0.0, 0.0);
	bool bLastBool = false;
	const UInputAction* LastSource = nullptr;
	// Optional hook that OnStarted runs after it has logged its call, so anything the hook causes
	// to be logged comes after "Started".
	std::function<void()> OnStartedExtra;

	void OnAxis(const FInputActionValue& Value)
	{
		LastAxis = Value.Get<FVector2D>();
		Calls.Add(FString("Axis"));
	}
	void OnStarted(const FInputActionValue& Value)
	{
		bLastBool = Value.Get<bool>();
		Calls.Add(FString("Started"));
		if (OnStartedExtra)
		{
			OnStartedExtra();
		}
	}
	void OnTriggered() { Calls.Add(FString("Triggered")); }
	void OnCompleted() { Calls.Add(FString("Completed")); }
	void OnInstance(const FInputActionInstance& Instance)
	{
		LastSource = Instance.GetSourceAction();
		Calls.Add(Instance.GetSourceAction() ? Instance.GetSourceAction()->GetName() : FString("none"));
	}
	void OnTest(uint8 Test) { Calls.Add(FString::Printf("Test%d", static_cast<int32>(Test))); }
	// Joins the log with commas and clears it, so each check sees just the calls made since the
	// last one; an empty log gives "".
	FString TakeCalls()
	{
		const FString Joined = FString::Join(Calls, ",");
		Calls.Empty();
		return Joined;
	}
};

// One player's input, its input component and a mapping context, all owned by one root object.
class InputFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Root = NewObject<UObject>(nullptr, FName("InputTestRoot"));
		PlayerInput = NewObject<UEnhancedPlayerInput>(Root, FName("PlayerInput"));
		Component = NewObject<UEnhancedInputComponent>(Root, FName("InputComponent"));
		Context = NewObject<UInputMappingContext>(Root, FName("Context"));
		Listener = NewObject<UInputTestListener>(Root, FName("Listener"));
	}
	void TearDown() override { delete Root; }

	UInputAction* MakeAction(const char* Name, EInputActionValueType Type)
	{
		UInputAction* Action = NewObject<UInputAction>(Root, FName(Name));
		Action->ValueType = Type;
		return Action;
	}
	void MapKeyWithModifiers(UInputAction* Action, const FKey& Key, bool bSwizzle, bool bNegate)
	{
		// Must stay a reference: modifiers added to a copy would not reach the mapping held by the
		// context.
		FEnhancedActionKeyMapping& Mapping = Context->MapKey(Action, Key);
		if (bSwizzle)
		{
			Mapping.Modifiers.Add(NewObject<UInputModifierSwizzleAxis>(Context));
		}
		if (bNegate)
		{
			Mapping.Modifiers.Add(NewObject<UInputModifierNegate>(Context));
		}
	}
	void Press(const FKey& Key) { PlayerInput->InputKey(Key, IE_Pressed); }
	void Release(const FKey& Key) { PlayerInput->InputKey(Key, IE_Released); }
	void Frame() { PlayerInput->ProcessInputStack({Component}, 1.0f / 60.0f, false); }

	UObject* Root = nullptr;
	UEnhancedPlayerInput* PlayerInput = nullptr;
	UEnhancedInputComponent* Component = nullptr;
	UInputMappingContext* Context = nullptr;
	UInputTestListener* Listener = nullptr;
};
