/*
 * Defines which keys exist and what is known about each one. A single table, built on first use,
 * holds a row per key with its name, display texts and kind flags; FKey itself carries only a name
 * and looks its row up whenever it is asked something. The EKeys constants at the end are ordinary
 * keys made from names in that table. A name without a row still makes a key, but one that is not
 * valid and has no flags.
 */
#include "InputCoreTypes.h"

#include <unordered_map>
#include <vector>

namespace
{
// Bits that a row combines: MouseX has KF_Mouse | KF_Axis1D, 1 | 32 = 33. A row carries at most
// one of the three axis bits, and a row with none of them is a plain button or key.
enum EKeyFlags : uint32
{
	KF_None = 0,
	KF_Mouse = 1 << 0,
	KF_MouseButton = 1 << 1,
	KF_Modifier = 1 << 2,
	KF_Gamepad = 1 << 3,
	KF_Touch = 1 << 4,
	KF_Axis1D = 1 << 5,
	KF_Axis2D = 1 << 6,
	KF_Axis3D = 1 << 7,
};

// One key as written in the table. The strings are literals, so the pointers stay good for the
// whole run.
struct FKeyRow
{
	// The key's identity, used for lookup and by ToString. Changing it makes names saved under the
	// old spelling unknown.
	const char* Name;
	// The two display texts are only shown, never looked up, so they can be reworded freely.
	const char* LongName;
	const char* ShortName;
	uint32 Flags;
};

// Rows and Names run in parallel and ByName holds the index into both, so the three must be filled
// together.
struct FKeyTable
{
	std::vector<FKeyRow> Rows;
	// The row names as ready FNames, so that listing keys or fixing a spelling needs no new
	// conversion from text.
	std::vector<FName> Names;
	std::unordered_map<FName, int32> ByName;
};

// Built on first use, so that keys made while libraries load find it ready. The order is the order
// GetAllKeys reports and never changes.
const FKeyTable& KeyTable()
{
	// A function-level static is initialised once, even when several threads arrive together, and
	// is const afterwards. That is why pointers to its rows may be handed out.
	static const FKeyTable Table = [] {
		FKeyTable T;
		// A new key needs a row here before any FKey with its name becomes valid. The position in
		// this list is the key's index: MouseX is 0, MouseY 1, Mouse2D 2.
		T.Rows = {
			{"MouseX", "Mouse X", "Mouse X", KF_Mouse | KF_Axis1D},
			{"MouseY", "Mouse Y", "Mouse Y", KF_Mouse | KF_Axis1D},
			{"Mouse2D", "Mouse XY 2D-Axis", "Mouse XY", KF_Mouse | KF_Axis2D},
			{"MouseScrollUp", "Mouse Wheel Up", "Wheel Up", KF_Mouse},
			{"MouseScrollDown", "Mouse Wheel Down", "Wheel Down", KF_Mouse},
			{"MouseWheelAxis", "Mouse Wheel Axis", "Wheel Axis", KF_Mouse | KF_Axis1D},
			{"LeftMouseButton", "Left Mouse Button", "LMB", KF_Mouse | KF_MouseButton},
			{"RightMouseButton", "Right Mouse Button", "RMB", KF_Mouse | KF_MouseButton},
			{"MiddleMouseButton", "Middle Mouse Button", "MMB", KF_Mouse | KF_MouseButton},
			{"ThumbMouseButton", "Thumb Mouse Button", "Mouse Button 4", KF_Mouse | KF_MouseButton},
			{"ThumbMouseButton2", "Thumb Mouse Button 2", "Mouse Button 5", KF_Mouse | KF_MouseButton},
			{"BackSpace", "Backspace", "Backspace", KF_None},
			{"Tab", "Tab", "Tab", KF_None},
			{"Enter", "Enter", "Enter", KF_None},
			{"Pause", "Pause", "Pause", KF_None},
			{"CapsLock", "Caps Lock", "Caps", KF_None},
			{"Escape", "Escape", "Esc", KF_None},
			{"SpaceBar", "Space Bar", "Space", KF_None},
			{"PageUp", "Page Up", "PgUp", KF_None},
			{"PageDown", "Page Down", "PgDn", KF_None},
			{"End", "End", "End", KF_None},
			{"Home", "Home", "Home", KF_None},
			{"Left", "Left", "Left", KF_None},
			{"Up", "Up", "Up", KF_None},
			{"Right", "Right", "Right", KF_None},
			{"Down", "Down", "Down", KF_None},
			{"Insert", "Insert", "Ins", KF_None},
			{"Delete", "Delete", "Del", KF_None},
			{"Zero", "0", "0", KF_None},
			{"One", "1", "1", KF_None},
			{"Two", "2", "2", KF_None},
			{"Three", "3", "3", KF_None},
			{"Four", "4", "4", KF_None},
			{"Five", "5", "5", KF_None},
			{"Six", "6", "6", KF_None},
			{"Seven", "7", "7", KF_None},
			{"Eight", "8", "8", KF_None},
			{"Nine", "9", "9", KF_None},
			{"A", "A", "A", KF_None},
			{"B", "B", "B", KF_None},
			{"C", "C", "C", KF_None},
			{"D", "D", "D", KF_None},
			{"E", "E", "E", KF_None},
			{"F", "F", "F", KF_None},
			{"G", "G", "G", KF_None},
			{"H", "H", "H", KF_None},
			{"I", "I", "I", KF_None},
			{"J", "J", "J", KF_None},
			{"K", "K", "K", KF_None},
			{"L", "L", "L", KF_None},
			{"M", "M", "M", KF_None},
			{"N", "N", "N", KF_None},
			{"O", "O", "O", KF_None},
			{"P", "P", "P", KF_None},
			{"Q", "Q", "Q", KF_None},
			{"R", "R", "R", KF_None},
			{"S", "S", "S", KF_None},
			{"T", "T", "T", KF_None},
			{"U", "U", "U", KF_None},
			{"V", "V", "V", KF_None},
			{"W", "W", "W", KF_None},
			{"X", "X", "X", KF_None},
			{"Y", "Y", "Y", KF_None},
			{"Z", "Z", "Z", KF_None},
			{"NumPadZero", "Num 0", "Num 0", KF_None},
			{"NumPadOne", "Num 1", "Num 1", KF_None},
			{"NumPadTwo", "Num 2", "Num 2", KF_None},
			{"NumPadThree", "Num 3", "Num 3", KF_None},
			{"NumPadFour", "Num 4", "Num 4", KF_None},
			{"NumPadFive", "Num 5", "Num 5", KF_None},
			{"NumPadSix", "Num 6", "Num 6", KF_None},
			{"NumPadSeven", "Num 7", "Num 7", KF_None},
			{"NumPadEight", "Num 8", "Num 8", KF_None},
			{"NumPadNine", "Num 9", "Num 9", KF_None},
			{"Multiply", "Num *", "Num *", KF_None},
			{"Add", "Num +", "Num +", KF_None},
			{"Subtract", "Num -", "Num -", KF_None},
			{"Decimal", "Num .", "Num .", KF_None},
			{"Divide", "Num /", "Num /", KF_None},
			{"F1", "F1", "F1", KF_None},
			{"F2", "F2", "F2", KF_None},
			{"F3", "F3", "F3", KF_None},
			{"F4", "F4", "F4", KF_None},
			{"F5", "F5", "F5", KF_None},
			{"F6", "F6", "F6", KF_None},
			{"F7", "F7", "F7", KF_None},
			{"F8", "F8", "F8", KF_None},
			{"F9", "F9", "F9", KF_None},
			{"F10", "F10", "F10", KF_None},
			{"F11", "F11", "F11", KF_None},
			{"F12", "F12", "F12", KF_None},
			{"NumLock", "Num Lock", "Num Lock", KF_None},
			{"ScrollLock", "Scroll Lock", "Scroll Lock", KF_None},
			{"LeftShift", "Left Shift", "L Shift", KF_Modifier},
			{"RightShift", "Right Shift", "R Shift", KF_Modifier},
			{"LeftControl", "Left Ctrl", "L Ctrl", KF_Modifier},
			{"RightControl", "Right Ctrl", "R Ctrl", KF_Modifier},
			{"LeftAlt", "Left Alt", "L Alt", KF_Modifier},
			{"RightAlt", "Right Alt", "R Alt", KF_Modifier},
			{"LeftCommand", "Left Cmd", "L Cmd", KF_Modifier},
			{"RightCommand", "Right Cmd", "R Cmd", KF_Modifier},
			{"Semicolon", ";", ";", KF_None},
			{"Equals", "=", "=", KF_None},
			{"Comma", ",", ",", KF_None},
			{"Underscore", "_", "_", KF_None},
			{"Hyphen", "-", "-", KF_None},
			{"Period", ".", ".", KF_None},
			{"Slash", "/", "/", KF_None},
			{"Tilde", "`", "`", KF_None},
			{"LeftBracket", "[", "[", KF_None},
			{"Backslash", "\\", "\\", KF_None},
			{"RightBracket", "]", "]", KF_None},
			{"Apostrophe", "'", "'", KF_None},
			{"Quote", "\"", "\"", KF_None},
			{"AnyKey", "Any Key", "Any Key", KF_None},
			{"Gamepad_LeftX", "Gamepad Left Thumbstick X-Axis", "Gamepad Left X", KF_Gamepad | KF_Axis1D},
			{"Gamepad_LeftY", "Gamepad Left Thumbstick Y-Axis", "Gamepad Left Y", KF_Gamepad | KF_Axis1D},
			{"Gamepad_RightX", "Gamepad Right Thumbstick X-Axis", "Gamepad Right X", KF_Gamepad | KF_Axis1D},
			{"Gamepad_RightY", "Gamepad Right Thumbstick Y-Axis", "Gamepad Right Y", KF_Gamepad | KF_Axis1D},
			{"Gamepad_LeftTriggerAxis", "Gamepad Left Trigger Axis", "Gamepad LT Axis", KF_Gamepad | KF_Axis1D},
			{"Gamepad_RightTriggerAxis", "Gamepad Right Trigger Axis", "Gamepad RT Axis", KF_Gamepad | KF_Axis1D},
			{"Gamepad_Left2D", "Gamepad Left Thumbstick 2D-Axis", "Gamepad Left 2D", KF_Gamepad | KF_Axis2D},
			{"Gamepad_Right2D", "Gamepad Right Thumbstick 2D-Axis", "Gamepad Right 2D", KF_Gamepad | KF_Axis2D},
			{"Gamepad_LeftThumbstick", "Gamepad Left Thumbstick Button", "Gamepad L3", KF_Gamepad},
			{"Gamepad_RightThumbstick", "Gamepad Right Thumbstick Button", "Gamepad R3", KF_Gamepad},
			{"Gamepad_Special_Left", "Gamepad Special Left", "Gamepad Back", KF_Gamepad},
			{"Gamepad_Special_Right", "Gamepad Special Right", "Gamepad Start", KF_Gamepad},
			{"Gamepad_FaceButton_Bottom", "Gamepad Face Button Bottom", "Gamepad A", KF_Gamepad},
			{"Gamepad_FaceButton_Right", "Gamepad Face Button Right", "Gamepad B", KF_Gamepad},
			{"Gamepad_FaceButton_Left", "Gamepad Face Button Left", "Gamepad X", KF_Gamepad},
			{"Gamepad_FaceButton_Top", "Gamepad Face Button Top", "Gamepad Y", KF_Gamepad},
			{"Gamepad_LeftShoulder", "Gamepad Left Shoulder", "Gamepad LB", KF_Gamepad},
			{"Gamepad_RightShoulder", "Gamepad Right Shoulder", "Gamepad RB", KF_Gamepad},
			{"Gamepad_LeftTrigger", "Gamepad Left Trigger", "Gamepad LT", KF_Gamepad},
			{"Gamepad_RightTrigger", "Gamepad Right Trigger", "Gamepad RT", KF_Gamepad},
			{"Gamepad_DPad_Up", "Gamepad D-pad Up", "Gamepad D-pad Up", KF_Gamepad},
			{"Gamepad_DPad_Down", "Gamepad D-pad Down", "Gamepad D-pad Down", KF_Gamepad},
			{"Gamepad_DPad_Right", "Gamepad D-pad Right", "Gamepad D-pad Right", KF_Gamepad},
			{"Gamepad_DPad_Left", "Gamepad D-pad Left", "Gamepad D-pad Left", KF_Gamepad},
			{"Gamepad_LeftStick_Up", "Gamepad Left Thumbstick Up", "Gamepad Left Thumbstick Up", KF_Gamepad},
			{"Gamepad_LeftStick_Down", "Gamepad Left Thumbstick Down", "Gamepad Left Thumbstick Down", KF_Gamepad},
			{"Gamepad_LeftStick_Right", "Gamepad Left Thumbstick Right", "Gamepad Left Thumbstick Right", KF_Gamepad},
			{"Gamepad_LeftStick_Left", "Gamepad Left Thumbstick Left", "Gamepad Left Thumbstick Left", KF_Gamepad},
			{"Gamepad_RightStick_Up", "Gamepad Right Thumbstick Up", "Gamepad Right Thumbstick Up", KF_Gamepad},
			{"Gamepad_RightStick_Down", "Gamepad Right Thumbstick Down", "Gamepad Right Thumbstick Down", KF_Gamepad},
			{"Gamepad_RightStick_Right", "Gamepad Right Thumbstick Right", "Gamepad Right Thumbstick Right", KF_Gamepad},
			{"Gamepad_RightStick_Left", "Gamepad Right Thumbstick Left", "Gamepad Right Thumbstick Left", KF_Gamepad},
			{"Touch1", "Touch 1", "Touch 1", KF_Touch},
			{"Touch2", "Touch 2", "Touch 2", KF_Touch},
			{"Touch3", "Touch 3", "Touch 3", KF_Touch},
			{"Touch4", "Touch 4", "Touch 4", KF_Touch},
			{"Touch5", "Touch 5", "Touch 5", KF_Touch},
			{"Touch6", "Touch 6", "Touch 6", KF_Touch},
			{"Touch7", "Touch 7", "Touch 7", KF_Touch},
			{"Touch8", "Touch 8", "Touch 8", KF_Touch},
			{"Touch9", "Touch 9", "Touch 9", KF_Touch},
			{"Touch10", "Touch 10", "Touch 10", KF_Touch},
			{"Tilt", "Tilt", "Tilt", KF_Gamepad | KF_Axis3D},
			{"RotationRate", "Rotation Rate", "Rotation Rate", KF_Gamepad | KF_Axis3D},
			{"Gravity", "Gravity", "Gravity", KF_Gamepad | KF_Axis3D},
			{"Acceleration", "Acceleration", "Acceleration", KF_Gamepad | KF_Axis3D},
		};
		for (const FKeyRow& Row : T.Rows)
		{
			const FName Name(Row.Name);
			// Must come before the push_back, since the size is the new entry's index only until
			// then. emplace keeps the first entry for a name, so a row repeating an earlier name
			// would never be found by lookup.
			T.ByName.emplace(Name, static_cast<int32>(T.Names.size()));
			T.Names.push_back(Name);
		}
		return T;
	}();
	return Table;
}

// The lookup behind the key queries. Null means the name is not in the table, which callers treat
// as an unknown key and not as an error.
const FKeyRow* FindRow(FName Name)
{
	const FKeyTable& Table = KeyTable();
	const auto It = Table.ByName.find(Name);
	return It == Table.ByName.end() ? nullptr : &Table.Rows[static_cast<size_t>(It->second)];
}

// True when the row has at least one of the bits given; an unknown key has none and answers false.
bool HasFlag(FName Name, uint32 Flag)
{
	const FKeyRow* Row = FindRow(Name);
	return Row && (Row->Flags & Flag) != 0;
}
} // namespace

// Accepts any name. One that is not in the table is kept as given, so that ToString can still show
// it, and IsValid then answers false.
FKey::FKey(FName InName) : KeyName(InName)
{
	// FName compares without case but keeps the first spelling seen; the table's spelling is the one
	// written back to settings files.
	const FKeyTable& Table = KeyTable();
	const auto It = Table.ByName.find(InName);
	if (It != Table.ByName.end())
	{
		KeyName = Table.Names[static_cast<size_t>(It->second)];
	}
}

// Takes the text from the row's literal and not from the FName, whose spelling depends on which
// one was seen first in the process.
FString FKey::ToString() const
{
	const FKeyRow* Row = FindRow(KeyName);
	return Row ? FString(Row->Name) : KeyName.ToString();
}

// A key is valid only if it has a row, so a misspelt name is as invalid as an empty key.
bool FKey::IsValid() const { return !KeyName.IsNone() && FindRow(KeyName) != nullptr; }
// Compared by name because the AnyKey row has no flags to tell it apart.
bool FKey::IsAnyKey() const { return *this == EKeys::AnyKey; }
// True for the left and right Shift, Control, Alt and Command keys. Caps Lock, Num Lock and Scroll
// Lock are not modifiers here.
bool FKey::IsModifierKey() const { return HasFlag(KeyName, KF_Modifier); }
// Includes the motion keys Tilt, RotationRate, Gravity and Acceleration, whose rows carry the
// gamepad bit as well.
bool FKey::IsGamepadKey() const { return HasFlag(KeyName, KF_Gamepad); }
bool FKey::IsTouch() const { return HasFlag(KeyName, KF_Touch); }
// True for the five real buttons. MouseScrollUp and MouseScrollDown have only the mouse bit, so
// they don't count.
bool FKey::IsMouseButton() const { return HasFlag(KeyName, KF_MouseButton); }
// The three axis tests exclude each other: Mouse2D is an Axis2D key and answers false here, though
// it covers the movement of both MouseX and MouseY.
bool FKey::IsAxis1D() const { return HasFlag(KeyName, KF_Axis1D); }
bool FKey::IsAxis2D() const { return HasFlag(KeyName, KF_Axis2D); }
bool FKey::IsAxis3D() const { return HasFlag(KeyName, KF_Axis3D); }

// Text for people, such as "Left Mouse Button" in the long form and "LMB" in the short. It can't
// be turned back into a key: NumPadZero shows "Num 0", which is no key name.
FString FKey::GetDisplayName(bool bLongDisplayName) const
{
	if (const FKeyRow* Row = FindRow(KeyName))
	{
		return FString(bLongDisplayName ? Row->LongName : Row->ShortName);
	}
	// An unknown key shows its own name, so a bad setting can be recognised on screen.
	return KeyName.ToString();
}

// Fills the array with a key for each row, in table order. AnyKey is among them, so a caller that
// wants only physical keys has to filter it out.
void EKeys::GetAllKeys(TArray<FKey>& OutKeys)
{
	const FKeyTable& Table = KeyTable();
	// Drops what the caller had in the array and makes room for all the keys in one go.
	OutKeys.Reset(static_cast<int32>(Table.Names.size()));
	for (const FName& Name : Table.Names)
	{
		OutKeys.Add(FKey(Name));
	}
}

// Tells whether an FKey made from this name would be valid, without making one. Case doesn't
// matter, as FName compares without it.
bool EKeys::IsValidKeyName(FName Name) { return FindRow(Name) != nullptr; }

// The text must name a table row. The compiler can't check that: a typing error gives a constant
// that is quietly invalid. These are built during static initialisation, so static initialisers in
// other source files can't rely on them being ready; a key made there from its name works, because
// the table builds itself on demand.
const FKey EKeys::AnyKey("AnyKey");
const FKey EKeys::MouseX("MouseX");
const FKey EKeys::MouseY("MouseY");
// Carries both mouse axes in one value: UEnhancedPlayerInput puts the frame's horizontal movement
// in X and the vertical in Y.
const FKey EKeys::Mouse2D("Mouse2D");
// The two scroll keys have no axis bit, unlike MouseWheelAxis, which stands for the signed wheel
// movement.
const FKey EKeys::MouseScrollUp("MouseScrollUp");
const FKey EKeys::MouseScrollDown("MouseScrollDown");
const FKey EKeys::MouseWheelAxis("MouseWheelAxis");
const FKey EKeys::LeftMouseButton("LeftMouseButton");
const FKey EKeys::RightMouseButton("RightMouseButton");
const FKey EKeys::MiddleMouseButton("MiddleMouseButton");
// The thumb buttons appear in short display text as "Mouse Button 4" and "Mouse Button 5".
const FKey EKeys::ThumbMouseButton("ThumbMouseButton");
const FKey EKeys::ThumbMouseButton2("ThumbMouseButton2");
const FKey EKeys::BackSpace("BackSpace");
const FKey EKeys::Tab("Tab");
const FKey EKeys::Enter("Enter");
const FKey EKeys::Pause("Pause");
const FKey EKeys::CapsLock("CapsLock");
const FKey EKeys::Escape("Escape");
const FKey EKeys::SpaceBar("SpaceBar");
const FKey EKeys::PageUp("PageUp");
const FKey EKeys::PageDown("PageDown");
const FKey EKeys::End("End");
const FKey EKeys::Home("Home");
const FKey EKeys::Left("Left");
const FKey EKeys::Up("Up");
const FKey EKeys::Right("Right");
const FKey EKeys::Down("Down");
const FKey EKeys::Insert("Insert");
const FKey EKeys::Delete("Delete");
// The digit keys are named in words and displayed as digits: the key "Zero" shows "0", while the
// name "0" has no row.
const FKey EKeys::Zero("Zero");
const FKey EKeys::One("One");
const FKey EKeys::Two("Two");
const FKey EKeys::Three("Three");
const FKey EKeys::Four("Four");
const FKey EKeys::Five("Five");
const FKey EKeys::Six("Six");
const FKey EKeys::Seven("Seven");
const FKey EKeys::Eight("Eight");
const FKey EKeys::Nine("Nine");
const FKey EKeys::A("A");
const FKey EKeys::B("B");
const FKey EKeys::C("C");
const FKey EKeys::D("D");
const FKey EKeys::E("E");
const FKey EKeys::F("F");
const FKey EKeys::G("G");
const FKey EKeys::H("H");
const FKey EKeys::I("I");
const FKey EKeys::J("J");
const FKey EKeys::K("K");
const FKey EKeys::L("L");
const FKey EKeys::M("M");
const FKey EKeys::N("N");
const FKey EKeys::O("O");
const FKey EKeys::P("P");
const FKey EKeys::Q("Q");
const FKey EKeys::R("R");
const FKey EKeys::S("S");
const FKey EKeys::T("T");
const FKey EKeys::U("U");
const FKey EKeys::V("V");
const FKey EKeys::W("W");
const FKey EKeys::X("X");
const FKey EKeys::Y("Y");
const FKey EKeys::Z("Z");
// Separate keys from the digits above; a mapping for One does not react to NumPadOne.
const FKey EKeys::NumPadZero("NumPadZero");
const FKey EKeys::NumPadOne("NumPadOne");
const FKey EKeys::NumPadTwo("NumPadTwo");
const FKey EKeys::NumPadThree("NumPadThree");
const FKey EKeys::NumPadFour("NumPadFour");
const FKey EKeys::NumPadFive("NumPadFive");
const FKey EKeys::NumPadSix("NumPadSix");
const FKey EKeys::NumPadSeven("NumPadSeven");
const FKey EKeys::NumPadEight("NumPadEight");
const FKey EKeys::NumPadNine("NumPadNine");
// The operator keys of the number pad, displayed as "Num *", "Num +" and so on. Subtract and
// Divide are different keys from Hyphen and Slash.
const FKey EKeys::Multiply("Multiply");
const FKey EKeys::Add("Add");
const FKey EKeys::Subtract("Subtract");
const FKey EKeys::Decimal("Decimal");
const FKey EKeys::Divide("Divide");
const FKey EKeys::F1("F1");
const FKey EKeys::F2("F2");
const FKey EKeys::F3("F3");
const FKey EKeys::F4("F4");
const FKey EKeys::F5("F5");
const FKey EKeys::F6("F6");
const FKey EKeys::F7("F7");
const FKey EKeys::F8("F8");
const FKey EKeys::F9("F9");
const FKey EKeys::F10("F10");
const FKey EKeys::F11("F11");
const FKey EKeys::F12("F12");
const FKey EKeys::NumLock("NumLock");
const FKey EKeys::ScrollLock("ScrollLock");
// Left and right are separate keys and no row stands for either of them, so an action meant for
// both Shift keys needs two mappings.
const FKey EKeys::LeftShift("LeftShift");
const FKey EKeys::RightShift("RightShift");
const FKey EKeys::LeftControl("LeftControl");
const FKey EKeys::RightControl("RightControl");
const FKey EKeys::LeftAlt("LeftAlt");
const FKey EKeys::RightAlt("RightAlt");
const FKey EKeys::LeftCommand("LeftCommand");
const FKey EKeys::RightCommand("RightCommand");
const FKey EKeys::Semicolon("Semicolon");
const FKey EKeys::Equals("Equals");
const FKey EKeys::Comma("Comma");
const FKey EKeys::Underscore("Underscore");
const FKey EKeys::Hyphen("Hyphen");
const FKey EKeys::Period("Period");
const FKey EKeys::Slash("Slash");
// Displayed as a backtick, not as a tilde.
const FKey EKeys::Tilde("Tilde");
const FKey EKeys::LeftBracket("LeftBracket");
const FKey EKeys::Backslash("Backslash");
const FKey EKeys::RightBracket("RightBracket");
const FKey EKeys::Apostrophe("Apostrophe");
const FKey EKeys::Quote("Quote");
// Stick and trigger positions, flagged as one-dimensional axes. The stick directions, such as
// Gamepad_LeftStick_Up, are table rows without an axis bit and have no constant here.
const FKey EKeys::Gamepad_LeftX("Gamepad_LeftX");
const FKey EKeys::Gamepad_LeftY("Gamepad_LeftY");
const FKey EKeys::Gamepad_RightX("Gamepad_RightX");
const FKey EKeys::Gamepad_RightY("Gamepad_RightY");
const FKey EKeys::Gamepad_LeftTriggerAxis("Gamepad_LeftTriggerAxis");
const FKey EKeys::Gamepad_RightTriggerAxis("Gamepad_RightTriggerAxis");
// One key for both directions of a stick, flagged Axis2D instead of Axis1D.
const FKey EKeys::Gamepad_Left2D("Gamepad_Left2D");
const FKey EKeys::Gamepad_Right2D("Gamepad_Right2D");
// Face buttons are named by position; the short display text uses letters, so the bottom one shows
// "Gamepad A".
const FKey EKeys::Gamepad_FaceButton_Bottom("Gamepad_FaceButton_Bottom");
const FKey EKeys::Gamepad_FaceButton_Right("Gamepad_FaceButton_Right");
const FKey EKeys::Gamepad_FaceButton_Left("Gamepad_FaceButton_Left");
const FKey EKeys::Gamepad_FaceButton_Top("Gamepad_FaceButton_Top");
const FKey EKeys::Gamepad_LeftShoulder("Gamepad_LeftShoulder");
const FKey EKeys::Gamepad_RightShoulder("Gamepad_RightShoulder");
// The trigger as a button. Its analog travel is a different key, Gamepad_LeftTriggerAxis.
const FKey EKeys::Gamepad_LeftTrigger("Gamepad_LeftTrigger");
const FKey EKeys::Gamepad_RightTrigger("Gamepad_RightTrigger");
const FKey EKeys::Gamepad_DPad_Up("Gamepad_DPad_Up");
const FKey EKeys::Gamepad_DPad_Down("Gamepad_DPad_Down");
const FKey EKeys::Gamepad_DPad_Right("Gamepad_DPad_Right");
const FKey EKeys::Gamepad_DPad_Left("Gamepad_DPad_Left");
// The short display texts of these two are "Gamepad Back" and "Gamepad Start".
const FKey EKeys::Gamepad_Special_Left("Gamepad_Special_Left");
const FKey EKeys::Gamepad_Special_Right("Gamepad_Special_Right");
// The table goes up to Touch10, but only the first two have constants; the others are made from
// their names, as in FKey("Touch3").
const FKey EKeys::Touch1("Touch1");
const FKey EKeys::Touch2("Touch2");
// The four motion keys are the only ones flagged Axis3D.
const FKey EKeys::Tilt("Tilt");
const FKey EKeys::RotationRate("RotationRate");
const FKey EKeys::Gravity("Gravity");
const FKey EKeys::Acceleration("Acceleration");
