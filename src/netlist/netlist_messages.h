#pragma once
// Message codes of the netlist front end (texts in src/resources/strings/netlist.txt).

namespace ob7 {

enum NetlistMessage : int {
    kMsgModelOfOtherKind = 10837,       // "Model '%s' is of type %s; this part needs a model of type %s."
    kMsgMissingValues = 10941,          // "Missing values."
    kMsgIllegalUseOf = 11852,           // "Illegal use of '%s'."
    kMsgBadValue = 11861,               // "Bad value '%s' for '%s'."
    kMsgExpecting = 11900,              // "Expecting '%s'."
    kMsgExpectingAfter = 11901,         // "Expecting '%s' to follow '%s'."
    kMsgExtraText = 11903,              // "Extra text '%s' found."
    kMsgLineLengthTaken = 10865,        // "NL not given: the line is NL=%g wavelengths long at F."
    kMsgModelTypeNotInLibrary = 30100,  // a text-valued model type has no library form
    kMsgLibraryNotConverted = 30101,    // an old library could not be kept before a save
    kMsgNoModelName = 30102,            // a part that needs a model names none
};

}  // namespace ob7
