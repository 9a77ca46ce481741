#pragma once
#include <string>
#include <vector>

// Each group of commands takes the arguments after the program name and returns the exit code.
int runMain(const std::vector<std::string>& args); // commands that run against a target
int wifiMain(const std::vector<std::string>& args); // search, connect
int portsMain(const std::vector<std::string>& args); // ports, watch
int addressesMain(const std::vector<std::string>& args); // addresses
int stationMain(const std::vector<std::string>& args); // station init, flush, report
