#pragma once

#include "GameFramework/Controller.h"

// A controller run by the server: it only makes the pawn's movement run there (no navigation).
class AAIController : public AController
{
	GENERATED_BODY(AAIController, AController)

public:
	AAIController();
	void Tick(float DeltaSeconds) override;
};
