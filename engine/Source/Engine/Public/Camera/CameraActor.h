/*
 * An actor that holds a camera component and hands out its pointer, null until assigned.
 */
#pragma once

#include "GameFramework/Actor.h"

class UCameraComponent;

class ACameraActor : public AActor
{
	GENERATED_BODY(ACameraActor, AActor)

public:
	ACameraActor();
	UCameraComponent* GetCameraComponent() const { return CameraComponent; }

private:
	UCameraComponent* CameraComponent = nullptr;
};
