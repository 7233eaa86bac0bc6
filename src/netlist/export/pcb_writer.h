#pragma once
// The writer of one circuit-board netlist: the package look-ups, gate checks and net
// walk of every format, and the operations each format fills in.

#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

#include "netlist/export/export_context.h"

namespace ob7 {

struct CircuitDocument;
struct Package;
struct PackagePin;
struct PcbTranslation;

class PcbNetlistWriter {
public:
    // Translates the schematic into `path` in the format; the log goes to the same name
    // with the extension "ERR". `title` is the window's title (the Accel head names it).
    // With `renameParts` the parts are numbered afresh by their letters (R1, R2, C1 ...)
    // in the netlist; the schematic keeps its names. 0, or the code of a reported failure
    // (15055 once shown).
    static int Translate(CircuitDocument& doc, const std::string& title, int format, const std::string& path,
                         bool renameParts, PcbTranslation* result);

    // Format codes; they also choose the package's pattern name.
    enum { kAccelCode = 0, kOrcadCode = 1, kProtelCode = 2, kPadsCode = 3 };

    PcbNetlistWriter(NetlistCircuit& c, int formatCode);
    virtual ~PcbNetlistWriter() = default;
    virtual void Write() = 0;

    // The package and gate checks: 0, or 15055 when a problem was logged.
    int CheckComponents();
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ClearLogged() { logged_ = false; }
    bool Logged() const { return logged_; }
    const std::string& LogText() const { return log_; }
    const std::string& Output() const { return out_; }

protected:
    // The text of one pin inside a net; empty for none.
    virtual std::string FormatPin(int part, const std::string& packagePin, const std::string& componentPin) = 0;
    virtual void WriteNetHeader(const std::string& name);

    const NetlistPart& Part(int part) const { return c_.parts[static_cast<size_t>(part)]; }
    std::string Attr(int part, int id) const;
    void Out(const std::string& text);
    const Package* FindPackageForPart(int part) const;
    std::string PatternName(int part) const;
    std::string PackagePinName(const Package& k, int part, int pin);
    std::string RefName(int part) const;
    bool IsLaterGate(int part) const;
    // The part and the later gates of its COMPNAME.
    std::vector<int> GatesOf(int part) const;
    void WarnNoPackage(int part);
    // The drawing's node number of a part's pin, -1 for none.
    int DrawnNode(int part, size_t pin) const;
    std::string NetName(int node);
    // Subcircuit calls and digital parts have pins beyond their definition's: optional
    // nodes and supplies.
    bool HasOptionalNodes(int part) const;
    std::string OptionalNodeName(int part, const Package& k, int optional) const;
    // The net an optional pin's node name stands for: a node of the drawing by its net's
    // name, else the name itself.
    std::string OptionalNetName(const std::string& name);
    void WriteNets();

    NetlistCircuit& c_;
    int format_;
    std::vector<int> parts_;  // the translated parts, in object order

private:
    const PackagePin* FindPackagePin(const Package& k, int part, int pin, bool* unmapped) const;
    void WriteNet(int node, const std::string& name);
    void WriteNetPin(int part, const std::string& packagePin, const std::string& componentPin);
    void WriteNetEnd();
    void WritePinsOnNode(int node);
    void CollectOptionalPins();
    int DrawnNodeOfName(const std::string& name) const;

    SpiceExport names_;  // node names as the PSpice export writes them
    std::string out_, log_;
    bool logged_ = false;
    struct OptionalPin {
        int part;
        std::string board, name, net;
        int node;  // the drawing's node of that name, -1 for none
    };
    std::vector<OptionalPin> optionalPins_;
    std::string pinsWritten_;
    int pinsOnLine_ = 0;
};

// The writer of a format id (the dialog's radio button).
std::unique_ptr<PcbNetlistWriter> MakePcbWriter(NetlistCircuit& c, int format, const std::string& title,
                                                const std::string& path);

}  // namespace ob7
