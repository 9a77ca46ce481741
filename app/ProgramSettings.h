#pragma once
// Every value the desktop program keeps in its settings file, with its kind and its
// default: the windows read and write them through this table only, so a name or a
// default is written once.
#include "MakerSite.h"
#include "SettingKey.h"
#include "WifiTypes.h"

namespace ProgramSettings {

// The link, saved when the main window closes.
// The first UART of the machine, as the system names it.
#ifdef _WIN32
constexpr TextSetting Port{"comport", "COM1"};
#else
constexpr TextSetting Port{"comport", "/dev/ttyS0"};
#endif
constexpr TextSetting Baud{"baudrate", "115200"};
constexpr TextSetting BootLines{"serial_boot_lines", "none"};
constexpr IntegerSetting LinkPage{"uart_wifi", 0}; // 0 the serial page, 1 the WIFI page
constexpr TextSetting ModuleIp{"wifi_ip", ""};
constexpr TextSetting ModulePort{"wifi_port", ""};
constexpr BooleanSetting AutoStart{"autostart", false};
constexpr BooleanSetting UseBootLines{"use_hardware_boot0_rst_lines", true};
constexpr BooleanSetting Verify{"verify", true};
constexpr BooleanSetting ChangedOnly{"changed_only", false};

// The module picked in the module list.
constexpr TextSetting ModuleIpPort{"wifi_ip_port", ""};
constexpr TextSetting ModuleName{"wifi_name", ""};

// The firmware file, saved when it is chosen (and the raw image's address when an upload starts).
constexpr TextSetting FirmwarePath{"sWsadPathFilename", ""};
constexpr TextSetting FirmwareFolder{"last_open_wsad_dir", ""}; // empty: the user's home folder
constexpr TextSetting RawImageAddress{"raw_image_address", "0x08000000"};

// The Station page: the file uploads are recorded to and the counter serial numbers come
// from (empty: none), where the number goes and how it is written.
constexpr TextSetting RecordPath{"record_file", ""};
constexpr TextSetting SerialCounterPath{"serial_counter_file", ""};
constexpr TextSetting SerialAddress{"serial_address", "0x0807F000"};
constexpr TextSetting SerialFormat{"serial_format", "u32le"};

// Read only: for the user to set in the file.
constexpr TextSetting UpdateUrl{"update_url", MakerSite::UpdateControlFile};
constexpr TextSetting Broadcast{"wifi_broadcast", ModuleDefaults::BroadcastAddress};
constexpr TextSetting AccessWord{"wifi_access_word", ModuleDefaults::AccessWord};
constexpr TextSetting CustomerId{"wifi_customer_id", ModuleDefaults::CustomerId};
// Uploads write through the flasher in the chip's RAM where it suits the chip (0: the ROM
// bootloader's commands only), moving the line to this rate at most (0: any it holds).
constexpr BooleanSetting UseFlasher{"use_flasher", true};
constexpr IntegerSetting FlasherMaxBaud{"flasher_max_baud", 0};

} // namespace ProgramSettings
