/*
 * Keeps the handlers bound to input actions: AddBinding appends one under a fresh handle,
 * RemoveBindingByHandle takes it out again, and Execute calls it only while its bound object is
 * alive.
 */
#include "EnhancedInputComponent.h"

FInputActionInstance::FInputActionInstance(const UInputAction* InSourceAction) : SourceAction(InSourceAction)
{
}

void FEnhancedInputActionEventBinding::Execute(const FInputActionInstance& Instance) const
{
	if (Handler && IsBoundObjectAlive())
	{
		Handler(Instance);
	}
}

FEnhancedInputActionEventBinding& UEnhancedInputComponent::AddBinding(const UInputAction* Action, ETriggerEvent TriggerEvent, FEnhancedInputActionEventBinding::FHandler Handler, std::function<bool()> Alive)
{
	const std::shared_ptr<FEnhancedInputActionEventBinding>& Binding = EventBindings.Add_GetRef(
		std::make_shared<FEnhancedInputActionEventBinding>(Action, TriggerEvent, NextHandle++, std::move(Handler), std::move(Alive)));
	// The array holds shared pointers, so this reference stays good when the array grows, for as
	// long as the binding itself is kept.
	return *Binding;
}

bool UEnhancedInputComponent::RemoveBindingByHandle(uint32 Handle)
{
	return EventBindings.RemoveAll([Handle](const std::shared_ptr<FEnhancedInputActionEventBinding>& B) { return B->GetHandle() == Handle; }) > 0;
}
