#pragma once

#include "Dom/JsonObject.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonWriter.h"

struct FJsonSerializer
{
	// Inputs deeper or larger than this are refused with a fault description.
	static constexpr int32 MaxDepth = 256;
	static constexpr int64 MaxTextBytes = 64 * 1024 * 1024;

	// Parses the reader's whole text. For an object target, a document whose top level is not an object
	// fails with an empty fault description.
	static bool Deserialize(const TSharedRef<TJsonReader<>>& Reader, TSharedPtr<FJsonObject>& OutObject);
	static bool Deserialize(const TSharedRef<TJsonReader<>>& Reader, TSharedPtr<FJsonValue>& OutValue);
	static bool Deserialize(const TSharedRef<TJsonReader<>>& Reader, TArray<TSharedPtr<FJsonValue>>& OutArray);

	// Appends the text of the value to the writer's output: tab-indented with CR LF line ends for the
	// pretty policy, members in insertion order.
	static bool Serialize(const TSharedPtr<FJsonObject>& Object, const TSharedRef<FJsonWriterBase>& Writer);
	template <typename W>
	static bool Serialize(const TSharedPtr<FJsonObject>& Object, const TSharedRef<W>& Writer)
	{
		return Serialize(Object, TSharedRef<FJsonWriterBase>(Writer));
	}
	static bool Serialize(const TSharedPtr<FJsonValue>& Value, const TSharedRef<FJsonWriterBase>& Writer);
	template <typename W>
	static bool Serialize(const TSharedPtr<FJsonValue>& Value, const TSharedRef<W>& Writer)
	{
		return Serialize(Value, TSharedRef<FJsonWriterBase>(Writer));
	}
	static bool Serialize(const TArray<TSharedPtr<FJsonValue>>& Array, const TSharedRef<FJsonWriterBase>& Writer);

	// The pretty text of an object, as every saved file holds it.
	static FString ToPrettyString(const TSharedPtr<FJsonObject>& Object);
	static FString ToCondensedString(const TSharedPtr<FJsonObject>& Object);
	// Writes the pretty text atomically; a failure is logged at Warning.
	static bool SaveToFile(const TSharedPtr<FJsonObject>& Object, const FString& Filename);
};
