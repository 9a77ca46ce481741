#pragma once
#include <map>
#include <string>

// What a line's records add up to: boards per result, per station and per image, and
// the first-pass yield (boards that passed on their first try, of all boards), from the
// record file or the station database alike.
class StationReport {
public:
    struct Tally {
        int boards = 0;
        int ok = 0;
        int firstPassOk = 0;
    };

    // One record (JSON: result, tries, image_sha256 and, from a database, station);
    // false for a line that is no record, which counts nowhere.
    bool add(const std::string& record);

    const Tally& all() const { return FAll; }
    // "group,name,boards,ok,first_pass_ok,first_pass_yield" and a row per group member.
    std::string csv() const;
    std::string json() const;

private:
    Tally FAll;
    std::map<std::string, int> FByResult;
    std::map<std::string, Tally> FByStation;
    std::map<std::string, Tally> FByImage;
};
