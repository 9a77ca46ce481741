#pragma once
#include <cstdint>

// One value a program keeps in its settings: its name in the file, its kind (text, a
// 32-bit integer or a Boolean, as the type says) and what it reads as while it is absent
// or stored as another kind. A program lists its values once, in a table of these.
template <class T>
struct SettingKey {
    const char* name;
    T fallback;
};
using TextSetting = SettingKey<const char*>;
using IntegerSetting = SettingKey<int32_t>;
using BooleanSetting = SettingKey<bool>;
