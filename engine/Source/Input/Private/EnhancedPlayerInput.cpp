/*
 * Turns raw key state into action values and events once per frame and calls the bound handlers.
 * ProcessInputStack first closes the frame's input with BeginFrame, then EvaluateActions walks the
 * applied contexts from high to low priority, sums what each action's keys give and compares the
 * result with the action's last state. The events this yields stay in ActionStates, where both the
 * dispatch loop and the query methods read them until the next evaluation. Changing contexts only
 * edits the list, so its effect on actions shows at the next evaluation.
 */
#include "EnhancedPlayerInput.h"

#include "InputAction.h"
#include "InputMappingContext.h"
#include "InputModifiers.h"

#include <algorithm>

DEFINE_LOG_CATEGORY_STATIC(LogEnhancedInput, Log, All);

void UEnhancedPlayerInput::AddMappingContext(const UInputMappingContext* Context, int32 Priority, const FModifyContextOptions& Options)
{
	if (!::IsValid(Context))
	{
		UE_LOG(LogEnhancedInput, Warning, "AddMappingContext: no mapping context given; nothing added.");
		return;
	}
	// Adding a context again moves it to its new priority instead of listing it twice.
	AppliedContexts.RemoveAll([Context](const FAppliedContext& A) { return A.Context.Get() == Context; });
	// The list stays sorted by falling priority, a newcomer going behind its equals: with 5, 3, 3
	// applied, a new 3 lands at index 3 and a new 4 at index 1.
	int32 At = 0;
	while (At < AppliedContexts.Num() && AppliedContexts[At].Priority >= Priority)
	{
		++At;
	}
	FAppliedContext Applied;
	Applied.Context = const_cast<UInputMappingContext*>(Context);
	Applied.Priority = Priority;
	AppliedContexts.Insert(Applied, At);
	IgnoreHeldKeys(Options);
}

void UEnhancedPlayerInput::RemoveMappingContext(const UInputMappingContext* Context, const FModifyContextOptions& Options)
{
	// Removing a context that was not applied leaves the held keys alone.
	if (AppliedContexts.RemoveAll([Context](const FAppliedContext& A) { return A.Context.Get() == Context; }) > 0)
	{
		IgnoreHeldKeys(Options);
	}
}

void UEnhancedPlayerInput::ClearAllMappings(const FModifyContextOptions& Options)
{
	if (!AppliedContexts.IsEmpty())
	{
		AppliedContexts.Empty();
		IgnoreHeldKeys(Options);
	}
}

bool UEnhancedPlayerInput::HasMappingContext(const UInputMappingContext* Context, int32* OutPriority) const
{
	for (const FAppliedContext& A : AppliedContexts)
	{
		// The null test matters because the Get() of a destroyed context is null too and would
		// match a null argument.
		if (Context && A.Context.Get() == Context)
		{
			if (OutPriority)
			{
				*OutPriority = A.Priority;
			}
			return true;
		}
	}
	return false;
}

// Keeps keys that are already down from acting under the changed mappings; InputKey lifts the
// block when the key is released.
void UEnhancedPlayerInput::IgnoreHeldKeys(const FModifyContextOptions& Options)
{
	if (!Options.bIgnoreAllPressedKeysUntilRelease)
	{
		return;
	}
	for (const FName& Key : Held)
	{
		Ignored.insert(Key);
	}
	// A key pressed and released since the last frame is no longer held, so no release will come
	// to unblock it. It goes into a set of its own that lasts for one evaluation.
	for (const FName& Key : PendingPressed)
	{
		if (!Held.contains(Key))
		{
			IgnoredTaps.insert(Key);
		}
	}
}

UEnhancedPlayerInput::FActionState& UEnhancedPlayerInput::FindOrAddState(const UInputAction* Action)
{
	for (FActionState& S : ActionStates)
	{
		if (S.Action.Get() == Action)
		{
			return S;
		}
	}
	FActionState& S = ActionStates.emplace_back();
	S.Action = const_cast<UInputAction*>(Action);
	S.Instance = FInputActionInstance(Action);
	return S;
}

const UEnhancedPlayerInput::FActionState* UEnhancedPlayerInput::FindState(const UInputAction* Action) const
{
	if (!Action)
	{
		return nullptr;
	}
	for (const FActionState& S : ActionStates)
	{
		if (S.Action.Get() == Action)
		{
			return &S;
		}
	}
	return nullptr;
}

void UEnhancedPlayerInput::EvaluateActions(float DeltaTime)
{
	// Actions destroyed since the last frame go first, so that a new action at the same address starts afresh.
	std::erase_if(ActionStates, [](const FActionState& S) { return !S.Action.IsValid(); });
	AppliedContexts.RemoveAll([](const FAppliedContext& A) { return !A.Context.IsValid(); });
	for (FActionState& S : ActionStates)
	{
		S.bMappedThisFrame = false;
		S.Sum = FVector(0.0, 0.0, 0.0);
	}

	// Keys taken by contexts of higher priority. A context's own keys join only after its last
	// mapping, so several actions in one context can share a key.
	std::unordered_set<FName> ConsumedByHigher;
	for (const FAppliedContext& Applied : AppliedContexts)
	{
		const UInputMappingContext* Context = Applied.Context.Get();
		std::unordered_set<FName> ConsumedHere;
		for (const FEnhancedActionKeyMapping& Mapping : Context->GetMappings())
		{
			if (!::IsValid(Mapping.Action))
			{
				continue;
			}
			FActionState& State = FindOrAddState(Mapping.Action);
			// Set before the key is checked: an action whose key is invalid or consumed still
			// counts as mapped, with nothing added to its sum.
			State.bMappedThisFrame = true;
			if (!Mapping.Key.IsValid())
			{
				continue;
			}
			const FName Key = Mapping.Key.GetFName();
			if (ConsumedByHigher.contains(Key))
			{
				continue;
			}
			// Comes before the ignore test, so an ignored key is still withheld from lower
			// contexts.
			if (Mapping.Action->bConsumeInput)
			{
				ConsumedHere.insert(Key);
			}
			if (Ignored.contains(Key) || IgnoredTaps.contains(Key))
			{
				continue;
			}
			FInputActionValue Value(Mapping.Action->ValueType, GetRawKeyValue(Mapping.Key));
			// Modifiers run in array order, each working on the result of the one before.
			for (UInputModifier* Modifier : Mapping.Modifiers)
			{
				if (::IsValid(Modifier))
				{
					Value = Modifier->ModifyRaw(Value, DeltaTime);
				}
			}
			State.Sum += Value.GetRaw();
		}
		ConsumedByHigher.insert(ConsumedHere.begin(), ConsumedHere.end());
	}
	IgnoredTaps.clear();

	for (FActionState& S : ActionStates)
	{
		// The sum is shaped to the action's type only now. Two keys giving 1 and 1 make a Boolean
		// true, while 1 and -1 cancel out and count as no input.
		const FInputActionValue Value(S.Action->ValueType, S.Sum);
		const ETriggerState NewState = Value.IsNonZero() ? ETriggerState::Triggered : ETriggerState::None;
		uint8 Events = 0;
		if (NewState == ETriggerState::Triggered)
		{
			// With frames of 0.1 s, the first active frame gives Started and Triggered with 0.1
			// elapsed, the second Triggered with 0.2. The first idle frame gives Completed and
			// still shows 0.2; the one after it resets the times.
			if (S.State == ETriggerState::None)
			{
				Events |= static_cast<uint8>(ETriggerEvent::Started);
				S.Instance.ElapsedTime = 0.0f;
				S.Instance.TriggeredTime = 0.0f;
			}
			Events |= static_cast<uint8>(ETriggerEvent::Triggered);
			S.Instance.ElapsedTime += DeltaTime;
			S.Instance.TriggeredTime += DeltaTime;
		}
		else if (S.State == ETriggerState::Triggered)
		{
			Events |= static_cast<uint8>(ETriggerEvent::Completed);
		}
		else
		{
			S.Instance.ElapsedTime = 0.0f;
			S.Instance.TriggeredTime = 0.0f;
		}
		S.Instance.Value = Value;
		S.State = NewState;
		S.Events = Events;
	}
	// An action no context maps any more is forgotten once it has completed.
	std::erase_if(ActionStates, [](const FActionState& S) { return !S.bMappedThisFrame && S.State == ETriggerState::None && S.Events == 0; });
}

void UEnhancedPlayerInput::ProcessInputStack(const TArray<UInputComponent*>& InputComponentStack, float DeltaTime, bool bGamePaused)
{
	BeginFrame();
	EvaluateActions(DeltaTime);
	// Evaluation has already run, so a pause uses up mouse motion and moves states on, but calls
	// no handler; events of paused frames are not delivered later.
	if (bGamePaused)
	{
		return;
	}
	for (UInputComponent* Component : InputComponentStack)
	{
		UEnhancedInputComponent* Enhanced = Cast<UEnhancedInputComponent>(Component);
		if (!::IsValid(Enhanced))
		{
			continue;
		}
		// A handler may add or remove bindings, contexts or objects; a removed binding does not fire.
		const TArray<std::shared_ptr<FEnhancedInputActionEventBinding>> Bindings = Enhanced->GetActionEventBindings();
		for (const std::shared_ptr<FEnhancedInputActionEventBinding>& Binding : Bindings)
		{
			const FActionState* State = FindState(Binding->GetAction());
			if (!State || (State->Events & static_cast<uint8>(Binding->GetTriggerEvent())) == 0)
			{
				continue;
			}
			// Checked anew for each binding, as an earlier handler may have destroyed the
			// component or removed this binding from the live list.
			if (!::IsValid(Enhanced) || !Enhanced->GetActionEventBindings().Contains(Binding))
			{
				continue;
			}
			// A copy, because TriggerEvent differs from binding to binding while the action's
			// state is shared.
			FInputActionInstance Instance = State->Instance;
			Instance.TriggerEvent = Binding->GetTriggerEvent();
			Binding->Execute(Instance);
		}
	}
}

// Points into the action's stored state, so don't keep it past the frame: evaluation may forget
// the action. TriggerEvent is filled in only on the copies given to handlers; use GetActionEvents
// for the events.
const FInputActionInstance* UEnhancedPlayerInput::FindActionInstanceData(const UInputAction* Action) const
{
	const FActionState* State = FindState(Action);
	return State ? &State->Instance : nullptr;
}

FInputActionValue UEnhancedPlayerInput::GetActionValue(const UInputAction* Action) const
{
	const FActionState* State = FindState(Action);
	return State ? State->Instance.GetValue() : FInputActionValue();
}

uint8 UEnhancedPlayerInput::GetActionEvents(const UInputAction* Action) const
{
	const FActionState* State = FindState(Action);
	return State ? State->Events : 0;
}
