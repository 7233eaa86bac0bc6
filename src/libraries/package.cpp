/*
 * Keeps the list of packages that map component pins to board pin names, and reads, writes and
 * searches it. Reading has two stages: the file is loaded whole into a Profile, then
 * ParsePackageFile turns its key and value pairs into packages and binds each to a component.
 * ReadPackageListWhenAsked puts off the second stage, and PackageList completes it on its next
 * call. The pending file and the list are shared for the whole run, so code that changes the
 * components must call MakePendingPackages first.
 */
#include "libraries/package.h"

#include "libraries/component_library.h"
#include "libraries/library_text.h"

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/profile.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace ob7 {

int Package::SetPinCount(int n)
{
    // Entries added by growing are unconnected pins: componentPin is -1 and the board name is
    // empty.
    pins.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return 0;
}

std::string Package::ComponentName() const
{
    if (component)
        return component->name;
    // The name from the file stays available when no component was found, so WritePackageList can
    // write the reference back unchanged.
    return missingComponentName;
}

std::string Package::DisplayName() const
{
    return ComponentName() + " " + (name.empty() ? std::string("No name") : name);
}

namespace {
// A package file read but not yet made into packages (ReadPackageListWhenAsked).
std::unique_ptr<Profile>& PendingPackageFile()
{
    // Holds one file at most; a later successful read replaces it unparsed.
    static std::unique_ptr<Profile> file;
    return file;
}

void ParsePackageFile(std::vector<Package>& list, Profile& f);
}  // namespace

std::vector<Package>& PackageList()
{
    static std::vector<Package> list;
    // The pending file is moved out before it is parsed, so a call that comes back here meanwhile
    // finds nothing pending and cannot parse it twice.
    if (std::unique_ptr<Profile> pending = std::move(PendingPackageFile()))
        ParsePackageFile(list, *pending);
    return list;
}

std::string DefaultPackagePath()
{
    return UserFilePath(kPackageFileName);
}

void MakePendingPackages()
{
    if (PendingPackageFile())
        PackageList();
}

void ClearPackageList()
{
    // Dropped before PackageList is called, which would otherwise parse the file just to clear the
    // result.
    PendingPackageFile().reset();
    PackageList().clear();
}

static bool IsDigits(const std::string& s)
{
    // An empty text is not a number, so a pin without a board name is not taken for a numbered
    // one.
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Splits at commas, leading blanks of each field skipped.
static std::vector<std::string> SplitFields(const std::string& value)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t comma = value.find(',', start);
        std::string f = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t lead = f.find_first_not_of(" \t");
        fields.push_back(lead == std::string::npos ? std::string() : f.substr(lead));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return fields;
}

// The caller must make sure that n lies within the pin map and that the package's complex flag is
// already set. In a complex package "3,A,K1" means component pin 3, gate A and board name K1. In a
// plain one "7" for entry 4 means component pin 7 with the board name "5", the entry's number
// counted from one. An empty first field leaves the pin as it was.
static void ReadPin(Package& p, int n, const std::string& value)
{
    std::vector<std::string> fields = SplitFields(value);
    if (fields[0].empty())
        return;
    PackagePin& pin = p.pins[n];
    pin.componentPin = EqualNoCase(fields[0], "NC#") ? -1 : static_cast<int16_t>(std::atoi(fields[0].c_str()));
    size_t next = 1;
    // A complex package's second field is its gate, even when empty: the writer leaves it
    // empty for a pin without a gate and puts the board name after it.
    if (p.complex && next < fields.size()) {
        if (!fields[next].empty())
            pin.gate = fields[next][0];
        ++next;
    }
    if (next < fields.size() && !fields[next].empty())
        pin.boardName = fields[next];
    else
        pin.boardName = std::to_string(n + 1);
}

// Reads a package file whole; a file that cannot be read is reported.
static int ReadPackageFile(Profile& f, const std::string& pathIn)
{
    std::string path = pathIn.empty() ? DefaultPackagePath() : pathIn;
    int error = f.ReadWholeFile(path.c_str());
    if (error) {
        SetPendingMessageText(path.c_str());
        ReportMessage("ME", "File:", path.c_str(), error, path.c_str());
        // The caller gets this code whatever the error was, as the user has already seen the
        // message.
        return kMsgReported;
    }
    return 0;
}

namespace {
// Appends to the list and leaves the packages already there alone. Key names are matched in upper
// case although the writer puts out "OrCad" and "PinCnt", so this relies on ReadKeyValueMem
// delivering keys in upper case.
void ParsePackageFile(std::vector<Package>& list, Profile& f)
{
    Package* current = nullptr;
    ComponentDef* lastFound = nullptr;
    std::string key, value;
    for (;;) {
        f.ReadKeyValueMem(key, value);
        if (key.empty())
            break;
        if (key == "M" || key == "MASTER") {
            list.emplace_back();
            // Taken anew for each package, because growing the vector may move its elements.
            current = &list.back();
            current->name = value;
            continue;
        }
        // Pairs ahead of the first package, such as those of the file header, are passed over.
        if (!current)
            continue;
        if (key == "O") {
            current->AddOtherName(value);
        } else if (key == "ORCAD") {
            current->orcadName = value;
        } else if (key == "PROTEL") {
            current->protelName = value;
        } else if (key == "PADS") {
            current->padsName = value;
        } else if (key == "ACCEL") {
            current->accelName = value;
        } else if (key == "PINCNT") {
            long n = std::strtol(value.c_str(), nullptr, 10);
            // A count beyond any real package is a damaged file; keep the map empty.
            current->SetPinCount(n >= 0 && n <= 100000 ? static_cast<int>(n) : 0);
        } else if (key.size() > 1 && key[0] == 'P' && key[1] >= '0' && key[1] <= '9') {
            long n = std::strtol(key.c_str() + 1, nullptr, 10);
            if (n >= 0 && n < current->PinCount())
                ReadPin(*current, static_cast<int>(n), value);
        } else if (key == "C") {
            current->complex = EqualNoCase(value, "YES") ? 1 : 0;
        } else if (key == "COMP") {
            // Neighbouring packages often share a component, so the last one found is tried before
            // the index is searched. A failed search keeps it for the packages that follow.
            ComponentDef* d = (lastFound && EqualNoCase(lastFound->name, value)) ? lastFound
                                                                                 : FindComponentIndexed(value);
            if (d)
                lastFound = d;
            current->component = d;
            current->missingComponentName = d ? std::string() : value;
        }
    }
    f.FreeBuffer();
}
}  // namespace

int ParsePackageList(std::vector<Package>& list, const std::string& pathIn)
{
    Profile f;
    // On an error the list has not been touched.
    if (int error = ReadPackageFile(f, pathIn))
        return error;
    ParsePackageFile(list, f);
    return 0;
}

int ReadPackageListWhenAsked(const std::string& path)
{
    auto f = std::make_unique<Profile>();
    // A failed read returns here and leaves an earlier pending file in place.
    if (int error = ReadPackageFile(*f, path))
        return error;
    PendingPackageFile() = std::move(f);
    return 0;
}

// The order of the keys matters to ParsePackageFile: "C" and "PinCnt" must precede the pins, since
// ReadPin splits its fields by the complex flag and entries beyond the count are dropped.
int WritePackageList(const std::vector<Package>& list, const std::string& path)
{
    Profile f;
    int error = f.OpenWrite(path.c_str());
    if (error)
        return error;
    f.WriteText("[Main]\n");
    f.WriteFileHeader("PKG", 0x10000);
    f.WriteText("\n[Data]\n");
    for (const Package& p : list) {
        f.WriteString("M", p.name.c_str());
        if (!p.accelName.empty()) f.WriteString("Accel", p.accelName.c_str());
        if (!p.orcadName.empty()) f.WriteString("OrCad", p.orcadName.c_str());
        if (!p.protelName.empty()) f.WriteString("Protel", p.protelName.c_str());
        if (!p.padsName.empty()) f.WriteString("PADS", p.padsName.c_str());
        if (p.complex) f.WriteYesNo("C", 1);
        for (const std::string& o : p.otherNames)
            f.WriteString("O", o.c_str());
        f.WriteInt("PinCnt", p.PinCount());
        f.WriteString("Comp", p.ComponentName().c_str());
        for (int i = 0; i < p.PinCount(); ++i) {
            const PackagePin& pin = p.pins[i];
            std::string entry = pin.componentPin < 0 ? std::string("NC#") : std::to_string(pin.componentPin);
            // The comma is written even without a gate, which keeps the board name in the third
            // field. Component pin 3 without a gate and with the name K1 becomes "3,,K1".
            if (p.complex) {
                entry += ",";
                if (pin.gate)
                    entry += pin.gate;
            }
            // A name equal to the entry's number is left out because ReadPin restores it: entry 0
            // named "1" on component pin 3 is written as "3" in a plain package.
            bool defaultName = IsDigits(pin.boardName) && std::atol(pin.boardName.c_str()) == i + 1;
            if (!defaultName && !pin.boardName.empty())
                entry += "," + pin.boardName;
            std::string key = "P" + std::to_string(i);
            f.WriteString(key.c_str(), entry.c_str());
        }
        f.WriteText("\n");
    }
    return f.Close();
}

int SavePackageList()
{
    std::string path = DefaultPackagePath();
    // PackageList makes any pending packages before the file is opened for writing, so they are
    // saved too.
    int error = WritePackageList(PackageList(), path);
    if (error) {
        // A failed save must not pass for success.
        SetPendingMessageText(path.c_str());
        ReportMessage("ME", "File:", path.c_str(), error, path.c_str());
    }
    return error;
}

// The line must start with ".SUBCKT" and a space, in any case. ".SUBCKT AMP 1 2 OPTIONAL: VCC=5
// VEE=0 PARAMS: G=2" gives VCC and VEE.
std::vector<std::string> OptionalPinNames(const std::string& line)
{
    std::vector<std::string> names;
    const std::string upper = UpperCopy(line);
    if (upper.rfind(".SUBCKT ", 0) != 0)
        return names;
    const size_t at = upper.find("OPTIONAL:");
    if (at == std::string::npos)
        return names;
    // UpperCopy keeps the length, so a position found in the upper-cased copy holds for the line
    // as well; 9 is the length of "OPTIONAL:".
    std::string pairs = line.substr(at + 9);
    for (const char* stop : {"PARAMS:", "TEXT:"}) {
        const size_t cut = UpperCopy(pairs).find(stop);
        if (cut != std::string::npos)
            pairs.resize(cut);
    }
    size_t i = 0;
    while ((i = pairs.find_first_not_of(" \t", i)) != std::string::npos) {
        const size_t eq = pairs.find('=', i);
        const size_t blank = pairs.find_first_of(" \t", i);
        const size_t end = std::min(eq, blank);
        const std::string name = pairs.substr(i, end == std::string::npos ? std::string::npos : end - i);
        // An empty or overlong name, or one without its default, ends the list.
        if (name.empty() || name.size() > 49 || eq == std::string::npos || blank < eq)
            break;
        names.push_back(name);
        // The default value runs to the next blank.
        i = pairs.find_first_not_of(" \t", eq + 1);
        if (i == std::string::npos)
            break;
        i = pairs.find_first_of(" \t", i);
        if (i == std::string::npos)
            break;
    }
    return names;
}

// The first match wins when two packages show the same name. The pointer refers into the list and
// is lost when the list grows or is cleared.
Package* FindPackageByDisplayName(std::vector<Package>& list, const std::string& text)
{
    std::string wanted = UpperCopy(text);
    for (Package& p : list)
        if (UpperCopy(p.DisplayName()) == wanted)
            return &p;
    return nullptr;
}

std::string PackageConsistencyText(const std::vector<Package>& list)
{
    std::string text;
    int counted = 0;
    for (const Package& p : list) {
        if (p.component)
            continue;
        ++counted;
        if (counted <= 10) {
            if (!text.empty())
                text += "\n";
            text += "Warning a Package " + p.DisplayName() + " uses Component " + p.missingComponentName +
                    " which does not exist.";
        } else if (counted == 11) {
            text += "\n<more.....>";
        }
    }
    // Twelve missing components give ten full warnings, the "more" line and a total of 12; a
    // single one gives its warning without a total.
    if (!text.empty() && counted > 1)
        text += "\n\nTotal warnings " + std::to_string(counted);
    return text;
}

std::string PackagePinName(const std::vector<Package>& list, const ComponentDef& def, const std::string& package,
                           const std::string& gate, int pin)
{
    const Package* found = nullptr;
    for (const Package& k : list) {
        // Components are compared by address, so def must be the library's own object and not a
        // copy. Packages without a component never match.
        if (k.component != &def)
            continue;
        // The first package of the component is the fallback; the search goes on, as a later one
        // may bear the wanted name.
        if (!found)
            found = &k;
        if (!package.empty() && UpperCopy(k.name) == UpperCopy(package)) {
            found = &k;
            break;
        }
    }
    if (!found)
        return {};
    // In a complex package '*' fits any gate, even an empty one; otherwise the first letter of
    // gate must match exactly, case included. With entries for pin 3 under gates A and B, gate "B"
    // returns the second one's board name.
    for (const PackagePin& e : found->pins)
        if (e.componentPin == pin && (!found->complex || e.gate == '*' || (!gate.empty() && e.gate == gate[0])))
            return e.boardName;
    return {};
}

}  // namespace ob7
