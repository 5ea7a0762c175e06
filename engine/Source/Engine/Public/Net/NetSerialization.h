#pragma once

#include "CoreMinimal.h"
#include "Math/Color.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "Templates/Optional.h"
#include "Templates/SubclassOf.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtr.h"

#include <cstring>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <vector>

class AActor;

// What goes on the wire, and how.
//
// Values are written byte-aligned, little-endian: bool and uint8 as one byte, integers and floats at
// their own width, enums as their underlying type, FName and FString as a length and UTF-8 text,
// FVector and FRotator as three doubles, FColor as R G B A, TArray as a count and the elements,
// TOptional as a flag and the value, object pointers (plain or weak) as the network id of their actor
// (and a component's name), TSubclassOf as the class name.
//
// A struct opts in by listing the fields that travel, inside the struct:
//     struct FRpgNetItem { FName Key; FName ItemId; int32 Count = 0; BM_NET_FIELDS(Key, ItemId, Count) };
// The fields go in the order listed; every field's type must itself be on this list. A replicated
// struct also needs operator== (the per-connection comparison uses it).
//
// Reading never trusts the data: every read is bounds-checked, lengths and counts have caps, and the
// first failure leaves the reader in error (every later read fails too), so a malformed message is
// dropped whole.
#define BM_NET_FIELDS(...) \
	auto BmNetFields() { return std::tie(__VA_ARGS__); } \
	auto BmNetFields() const { return std::tie(__VA_ARGS__); }

namespace BmNet
{
// Caps on what one message may hold.
inline constexpr int32 MaxStringBytes = 64 * 1024;
inline constexpr int32 MaxNameBytes = 1024;
inline constexpr int32 MaxArrayNum = 64 * 1024;
inline constexpr int32 MaxMessageBytes = 256 * 1024;

// Turns objects into network ids and back (the net driver of the copy doing the reading or writing).
class INetObjectMap
{
public:
	virtual ~INetObjectMap() = default;
	// 0 for an actor this side has no id for.
	virtual uint32 GetNetIdForActor(const AActor* Actor) const = 0;
	// Null when the id is unknown here.
	virtual AActor* GetActorForNetId(uint32 NetId) const = 0;
};

class FNetWriter
{
public:
	explicit FNetWriter(const INetObjectMap* InMap = nullptr) : Map(InMap) {}

	void WriteBytes(const void* Data, size_t Num)
	{
		const uint8* Bytes = static_cast<const uint8*>(Data);
		Buffer.insert(Buffer.end(), Bytes, Bytes + Num);
	}
	void WriteUInt8(uint8 Value) { Buffer.push_back(Value); }
	template <typename T>
	void WriteFixed(T Value)
	{
		static_assert(std::is_trivially_copyable_v<T>);
		uint8 Bytes[sizeof(T)];
		std::memcpy(Bytes, &Value, sizeof(T));
		WriteBytes(Bytes, sizeof(T));
	}
	void WriteVarUInt(uint64 Value)
	{
		while (Value >= 0x80)
		{
			Buffer.push_back(static_cast<uint8>(Value | 0x80));
			Value >>= 7;
		}
		Buffer.push_back(static_cast<uint8>(Value));
	}
	void WriteText(std::string_view Text)
	{
		WriteVarUInt(Text.size());
		WriteBytes(Text.data(), Text.size());
	}

	// Empties the writer, keeping its room.
	void Reset() { Buffer.clear(); }
	const std::vector<uint8>& GetBuffer() const { return Buffer; }
	std::vector<uint8>& GetBuffer() { return Buffer; }
	size_t Num() const { return Buffer.size(); }
	const INetObjectMap* GetObjectMap() const { return Map; }

private:
	std::vector<uint8> Buffer;
	const INetObjectMap* Map = nullptr;
};

class FNetReader
{
public:
	FNetReader(const uint8* InData, size_t InNum, const INetObjectMap* InMap = nullptr) : Data(InData), Size(InNum), Map(InMap) {}

	bool ReadBytes(void* Out, size_t Num)
	{
		if (bError || Num > Size - Pos)
		{
			bError = true;
			return false;
		}
		if (Num > 0)
		{
			std::memcpy(Out, Data + Pos, Num);
		}
		Pos += Num;
		return true;
	}
	bool ReadUInt8(uint8& Out) { return ReadBytes(&Out, 1); }
	template <typename T>
	bool ReadFixed(T& Out)
	{
		static_assert(std::is_trivially_copyable_v<T>);
		uint8 Bytes[sizeof(T)];
		if (!ReadBytes(Bytes, sizeof(T)))
		{
			return false;
		}
		std::memcpy(&Out, Bytes, sizeof(T));
		return true;
	}
	bool ReadVarUInt(uint64& Out)
	{
		Out = 0;
		for (int32 Shift = 0; Shift < 64; Shift += 7)
		{
			uint8 Byte = 0;
			if (!ReadUInt8(Byte))
			{
				return false;
			}
			Out |= static_cast<uint64>(Byte & 0x7f) << Shift;
			if ((Byte & 0x80) == 0)
			{
				return true;
			}
		}
		return SetError();
	}
	// A count of elements that each take at least one byte: capped, and never more than what is left.
	bool ReadCount(int32& Out, int32 Cap)
	{
		uint64 Value = 0;
		if (!ReadVarUInt(Value) || Value > static_cast<uint64>(Cap) || Value > Size - Pos)
		{
			return SetError();
		}
		Out = static_cast<int32>(Value);
		return true;
	}
	bool ReadText(std::string& Out, int32 Cap)
	{
		int32 Len = 0;
		if (!ReadCount(Len, Cap))
		{
			return false;
		}
		Out.assign(reinterpret_cast<const char*>(Data + Pos), static_cast<size_t>(Len));
		Pos += static_cast<size_t>(Len);
		return true;
	}

	bool SetError()
	{
		bError = true;
		return false;
	}
	// Whether names read here may be added to the process's name table. Names are never freed, so a
	// host reading what a client sent only looks them up: a text it has never seen can't name anything
	// it knows, and reads as None.
	void SetAddsNames(bool bInAddsNames) { bAddsNames = bInAddsNames; }
	bool AddsNames() const { return bAddsNames; }
	bool IsError() const { return bError; }
	bool AtEnd() const { return Pos == Size; }
	size_t GetRemaining() const { return bError ? 0 : Size - Pos; }
	size_t GetPosition() const { return Pos; }
	const INetObjectMap* GetObjectMap() const { return Map; }

private:
	const uint8* Data = nullptr;
	size_t Size = 0;
	size_t Pos = 0;
	bool bError = false;
	bool bAddsNames = true;
	const INetObjectMap* Map = nullptr;
};

// Object references: the actor's id, and the component's name for a component (None for the actor).
void WriteObjectReference(FNetWriter& Writer, const UObject* Object);
bool ReadObjectReference(FNetReader& Reader, UObject*& OutObject);

template <typename T, typename Enable = void>
struct TNetSerializer;

template <typename T>
concept NetSerializable = requires(FNetWriter& W, FNetReader& R, const T& In, T& Out) {
	TNetSerializer<T>::Write(W, In);
	{ TNetSerializer<T>::Read(R, Out) } -> std::same_as<bool>;
};

template <typename T>
void NetWrite(FNetWriter& Writer, const T& Value)
{
	static_assert(NetSerializable<T>, "this type cannot go on the wire: give the struct BM_NET_FIELDS(...) (see Net/NetSerialization.h)");
	TNetSerializer<T>::Write(Writer, Value);
}

template <typename T>
bool NetRead(FNetReader& Reader, T& Value)
{
	static_assert(NetSerializable<T>, "this type cannot go on the wire: give the struct BM_NET_FIELDS(...) (see Net/NetSerialization.h)");
	return TNetSerializer<T>::Read(Reader, Value) && !Reader.IsError();
}

template <>
struct TNetSerializer<bool>
{
	static void Write(FNetWriter& W, bool V) { W.WriteUInt8(V ? 1 : 0); }
	static bool Read(FNetReader& R, bool& V)
	{
		uint8 Byte = 0;
		if (!R.ReadUInt8(Byte) || Byte > 1)
		{
			return R.SetError();
		}
		V = Byte != 0;
		return true;
	}
};

template <typename T>
struct TNetSerializer<T, std::enable_if_t<(std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_floating_point_v<T>>>
{
	static void Write(FNetWriter& W, T V) { W.WriteFixed(V); }
	static bool Read(FNetReader& R, T& V) { return R.ReadFixed(V); }
};

template <typename T>
struct TNetSerializer<T, std::enable_if_t<std::is_enum_v<T>>>
{
	using U = std::underlying_type_t<T>;
	static void Write(FNetWriter& W, T V) { W.WriteFixed(static_cast<U>(V)); }
	static bool Read(FNetReader& R, T& V)
	{
		U Raw{};
		if (!R.ReadFixed(Raw))
		{
			return false;
		}
		V = static_cast<T>(Raw);
		return true;
	}
};

template <>
struct TNetSerializer<FString>
{
	static void Write(FNetWriter& W, const FString& V) { W.WriteText(V.View().substr(0, MaxStringBytes)); }
	static bool Read(FNetReader& R, FString& V)
	{
		std::string Text;
		if (!R.ReadText(Text, MaxStringBytes))
		{
			return false;
		}
		V = FString(std::move(Text));
		return true;
	}
};

// Names travel as text: ids differ between processes, and the spelling must survive.
template <>
struct TNetSerializer<FName>
{
	static void Write(FNetWriter& W, const FName& V)
	{
		const FString Text = V.IsNone() ? FString() : V.ToString();
		W.WriteText(Text.View().substr(0, MaxNameBytes));
	}
	static bool Read(FNetReader& R, FName& V)
	{
		std::string Text;
		if (!R.ReadText(Text, MaxNameBytes))
		{
			return false;
		}
		V = Text.empty() ? FName() : FName(std::string_view(Text), R.AddsNames() ? FNAME_Add : FNAME_Find);
		return true;
	}
};

// A name that means something only when this process already has it (a function, class or component
// name): looked up, never added. bOutKnown is false for a text never seen here (OutName is then None).
inline bool ReadExistingName(FNetReader& R, FName& OutName, bool& bOutKnown)
{
	std::string Text;
	if (!R.ReadText(Text, MaxNameBytes))
	{
		return false;
	}
	OutName = Text.empty() ? FName() : FName(std::string_view(Text), FNAME_Find);
	bOutKnown = Text.empty() || !OutName.IsNone();
	return true;
}

template <>
struct TNetSerializer<FVector>
{
	static void Write(FNetWriter& W, const FVector& V)
	{
		W.WriteFixed(V.X);
		W.WriteFixed(V.Y);
		W.WriteFixed(V.Z);
	}
	static bool Read(FNetReader& R, FVector& V) { return R.ReadFixed(V.X) && R.ReadFixed(V.Y) && R.ReadFixed(V.Z); }
};

template <>
struct TNetSerializer<FRotator>
{
	static void Write(FNetWriter& W, const FRotator& V)
	{
		W.WriteFixed(V.Pitch);
		W.WriteFixed(V.Yaw);
		W.WriteFixed(V.Roll);
	}
	static bool Read(FNetReader& R, FRotator& V) { return R.ReadFixed(V.Pitch) && R.ReadFixed(V.Yaw) && R.ReadFixed(V.Roll); }
};

template <>
struct TNetSerializer<FColor>
{
	static void Write(FNetWriter& W, const FColor& V)
	{
		W.WriteUInt8(V.R);
		W.WriteUInt8(V.G);
		W.WriteUInt8(V.B);
		W.WriteUInt8(V.A);
	}
	static bool Read(FNetReader& R, FColor& V) { return R.ReadUInt8(V.R) && R.ReadUInt8(V.G) && R.ReadUInt8(V.B) && R.ReadUInt8(V.A); }
};

template <NetSerializable T>
struct TNetSerializer<TArray<T>>
{
	static void Write(FNetWriter& W, const TArray<T>& V)
	{
		const int32 Num = FMath::Min(V.Num(), MaxArrayNum);
		W.WriteVarUInt(static_cast<uint64>(Num));
		for (int32 i = 0; i < Num; ++i)
		{
			NetWrite(W, V[i]);
		}
	}
	static bool Read(FNetReader& R, TArray<T>& V)
	{
		int32 Num = 0;
		if (!R.ReadCount(Num, MaxArrayNum))
		{
			return false;
		}
		TArray<T> Out;
		Out.SetNum(Num);
		for (int32 i = 0; i < Num; ++i)
		{
			if (!NetRead(R, Out[i]))
			{
				return false;
			}
		}
		V = std::move(Out);
		return true;
	}
};

template <NetSerializable T>
struct TNetSerializer<TOptional<T>>
{
	static void Write(FNetWriter& W, const TOptional<T>& V)
	{
		NetWrite(W, V.IsSet());
		if (V.IsSet())
		{
			NetWrite(W, V.GetValue());
		}
	}
	static bool Read(FNetReader& R, TOptional<T>& V)
	{
		bool bSet = false;
		if (!NetRead(R, bSet))
		{
			return false;
		}
		if (!bSet)
		{
			V = TOptional<T>();
			return true;
		}
		T Value{};
		if (!NetRead(R, Value))
		{
			return false;
		}
		V = TOptional<T>(std::move(Value));
		return true;
	}
};

template <typename T>
struct TNetSerializer<T*, std::enable_if_t<std::is_base_of_v<UObject, T>>>
{
	static void Write(FNetWriter& W, T* V) { WriteObjectReference(W, V); }
	static bool Read(FNetReader& R, T*& V)
	{
		UObject* Object = nullptr;
		if (!ReadObjectReference(R, Object))
		{
			return false;
		}
		V = Cast<T>(Object);
		return true;
	}
};

template <typename T>
struct TNetSerializer<TWeakObjectPtr<T>>
{
	static void Write(FNetWriter& W, const TWeakObjectPtr<T>& V) { WriteObjectReference(W, V.Get()); }
	static bool Read(FNetReader& R, TWeakObjectPtr<T>& V)
	{
		UObject* Object = nullptr;
		if (!ReadObjectReference(R, Object))
		{
			return false;
		}
		V = Cast<T>(Object);
		return true;
	}
};

template <typename T>
struct TNetSerializer<TSubclassOf<T>>
{
	static void Write(FNetWriter& W, const TSubclassOf<T>& V) { W.WriteText(V.Get() ? V.Get()->GetName().View() : std::string_view()); }
	static bool Read(FNetReader& R, TSubclassOf<T>& V)
	{
		std::string Text;
		if (!R.ReadText(Text, MaxNameBytes))
		{
			return false;
		}
		UClass* Class = Text.empty() ? nullptr : UClass::FindClass(FString(Text));
		V = Class && Class->IsChildOf(T::StaticClass()) ? Class : nullptr;
		return true;
	}
};

template <NetSerializable... Ts>
struct TNetSerializer<std::tuple<Ts...>>
{
	static void Write(FNetWriter& W, const std::tuple<Ts...>& V)
	{
		std::apply([&W](const auto&... E) { (NetWrite(W, E), ...); }, V);
	}
	static bool Read(FNetReader& R, std::tuple<Ts...>& V)
	{
		return std::apply([&R](auto&... E) { return (NetRead(R, E) && ...); }, V);
	}
};

template <typename T>
concept HasNetFields = std::is_class_v<T> && requires(T& Value) { Value.BmNetFields(); };

template <typename T>
struct TNetSerializer<T, std::enable_if_t<HasNetFields<T>>>
{
	static void Write(FNetWriter& W, const T& V)
	{
		std::apply([&W](const auto&... E) { (NetWrite(W, E), ...); }, V.BmNetFields());
	}
	static bool Read(FNetReader& R, T& V)
	{
		return std::apply([&R](auto&... E) { return (NetRead(R, E) && ...); }, V.BmNetFields());
	}
};

// Type-erased serializers for replicated properties, found by the property's type.
struct FNetValueSerializer
{
	void (*Write)(FNetWriter&, const void*) = nullptr;
	bool (*Read)(FNetReader&, void*) = nullptr;
};
void RegisterNetValueSerializer(std::type_index Type, const FNetValueSerializer& Serializer);
const FNetValueSerializer* FindNetValueSerializer(std::type_index Type);

template <typename T>
FNetValueSerializer MakeNetValueSerializer()
{
	FNetValueSerializer S;
	S.Write = [](FNetWriter& W, const void* V) { NetWrite(W, *static_cast<const T*>(V)); };
	S.Read = [](FNetReader& R, void* V) { return NetRead(R, *static_cast<T*>(V)); };
	return S;
}
} // namespace BmNet
