#pragma once

#include "Components/InputComponent.h"
#include "InputActionValue.h"
#include "InputTriggers.h"

#include <functional>
#include <memory>
#include <type_traits>

class UInputAction;

// An action's state as its handlers see it: the action, this frame's value and event, and timing.
struct FInputActionInstance
{
	FInputActionInstance() = default;
	explicit FInputActionInstance(const UInputAction* InSourceAction);

	const UInputAction* GetSourceAction() const { return SourceAction; }
	FInputActionValue GetValue() const { return Value; }
	ETriggerEvent GetTriggerEvent() const { return TriggerEvent; }
	// Seconds since the action started (0 when it is not going).
	float GetElapsedTime() const { return ElapsedTime; }
	float GetTriggeredTime() const { return TriggeredTime; }

private:
	friend class UEnhancedPlayerInput;

	const UInputAction* SourceAction = nullptr;
	FInputActionValue Value;
	ETriggerEvent TriggerEvent = ETriggerEvent::None;
	float ElapsedTime = 0.0f;
	float TriggeredTime = 0.0f;
};

// One handler for one event of one action.
class FEnhancedInputActionEventBinding
{
public:
	using FHandler = std::function<void(const FInputActionInstance&)>;

	FEnhancedInputActionEventBinding(const UInputAction* InAction, ETriggerEvent InEvent, uint32 InHandle, FHandler InHandler, std::function<bool()> InAlive)
		: Action(InAction), TriggerEvent(InEvent), Handle(InHandle), Handler(std::move(InHandler)), Alive(std::move(InAlive))
	{
	}

	const UInputAction* GetAction() const { return Action; }
	ETriggerEvent GetTriggerEvent() const { return TriggerEvent; }
	uint32 GetHandle() const { return Handle; }
	// False once the object it was bound through has been destroyed.
	bool IsBoundObjectAlive() const { return !Alive || Alive(); }
	void Execute(const FInputActionInstance& Instance) const;

private:
	const UInputAction* Action;
	ETriggerEvent TriggerEvent;
	uint32 Handle;
	FHandler Handler;
	std::function<bool()> Alive;
};

// The input component the project settings name: binds input actions' events to handlers. The
// player's input (UEnhancedPlayerInput) calls them while the component is in its input stack.
class UEnhancedInputComponent : public UInputComponent
{
	GENERATED_BODY(UEnhancedInputComponent, UInputComponent)

public:
	// Handler: a member function of Object taking nothing, a const FInputActionValue&, or a const
	// FInputActionInstance&; or, with payload values, one taking exactly those values. A binding through a
	// UObject stops firing once that object is destroyed.
	template <typename UserClass, typename HandlerType, typename... VarTypes>
	FEnhancedInputActionEventBinding& BindAction(const UInputAction* Action, ETriggerEvent TriggerEvent, UserClass* Object, HandlerType Func, VarTypes... Vars)
	{
		FEnhancedInputActionEventBinding::FHandler Handler;
		if constexpr (sizeof...(VarTypes) > 0)
		{
			static_assert(std::is_invocable_v<HandlerType, UserClass*, VarTypes...>, "BindAction: the handler must take the payload values");
			Handler = [Object, Func, Vars...](const FInputActionInstance&) { (Object->*Func)(Vars...); };
		}
		else if constexpr (std::is_invocable_v<HandlerType, UserClass*, const FInputActionInstance&>)
		{
			Handler = [Object, Func](const FInputActionInstance& Instance) { (Object->*Func)(Instance); };
		}
		else if constexpr (std::is_invocable_v<HandlerType, UserClass*, const FInputActionValue&>)
		{
			Handler = [Object, Func](const FInputActionInstance& Instance) { (Object->*Func)(Instance.GetValue()); };
		}
		else
		{
			static_assert(std::is_invocable_v<HandlerType, UserClass*>, "BindAction: the handler takes nothing, a FInputActionValue or a FInputActionInstance");
			Handler = [Object, Func](const FInputActionInstance&) { (Object->*Func)(); };
		}
		return AddBinding(Action, TriggerEvent, std::move(Handler), BmDelegate::MakeAliveCheck(Object));
	}

	template <typename FunctorType>
	FEnhancedInputActionEventBinding& BindActionInstanceLambda(const UInputAction* Action, ETriggerEvent TriggerEvent, FunctorType&& Lambda)
	{
		return AddBinding(Action, TriggerEvent, FEnhancedInputActionEventBinding::FHandler(std::forward<FunctorType>(Lambda)), {});
	}

	bool RemoveBindingByHandle(uint32 Handle);
	void ClearActionEventBindings() { EventBindings.Empty(); }
	void ClearActionBindings() { ClearActionEventBindings(); }
	bool HasBindings() const { return !EventBindings.IsEmpty(); }
	const TArray<std::shared_ptr<FEnhancedInputActionEventBinding>>& GetActionEventBindings() const { return EventBindings; }

private:
	FEnhancedInputActionEventBinding& AddBinding(const UInputAction* Action, ETriggerEvent TriggerEvent, FEnhancedInputActionEventBinding::FHandler Handler, std::function<bool()> Alive);

	TArray<std::shared_ptr<FEnhancedInputActionEventBinding>> EventBindings;
	uint32 NextHandle = 1;
};
