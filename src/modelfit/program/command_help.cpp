// Help bar texts of the fitting program's commands.

#include "modelfit/program/command_help.h"

#include "modelfit/model_settings.h"

namespace ob7::modelfit {
namespace {

// One command and its line; text points at a string literal, so rows need no cleanup.
struct HelpRow {
    int id;
    const char* text;
};

// Searched from the top by id, so the rows may stand in any order as long as no id appears twice.
// The ids are plain numbers that other code repeats: 10300 to 10305 are the cases of
// DocumentView::EditField, and 17804 is kCommandAbout. Changing a number here alone would leave
// that command without its help line.
const HelpRow kHelpTexts[] = {
    {10200, "Create a new data file"},
    {10202, "Open an existing data file"},
    {10203, "Save the active data file"},
    {10204, "Save the active data file under a new name"},
    {10211, "Set the folders for data files and model libraries"},
    {10205, "Write the models of the active file as SPICE model text"},
    {10208, "Write the models of the active file as a binary model library"},
    {10206, "Discard the changes and read the file from the disk again"},
    {10207, "Close the active data file"},
    {10209, "Add the parts of another data file to the end of this one"},
    {10210, "Sort the parts of the active file by model name"},
    {10212, "Quit the program, asking to save changed files"},
    {10300, "Undo the last edit of the field"},
    {10301, "Cut the selection to the clipboard"},
    {10302, "Copy the selection to the clipboard"},
    {10303, "Paste the clipboard's contents"},
    {10304, "Delete the selection"},
    {10305, "Select everything"},
    {10306, "Copy a picture of the active window to the clipboard"},
    {10322, "Change the current transistor between N and P type"},
    {10350, "Add a diode part"},
    {10351, "Add an NPN bipolar transistor part"},
    {10352, "Add a PNP bipolar transistor part"},
    {10353, "Add an N-channel MOSFET part"},
    {10354, "Add a P-channel MOSFET part"},
    {10355, "Add an N-channel JFET part"},
    {10356, "Add a P-channel JFET part"},
    {10357, "Add an operational amplifier part"},
    {10358, "Add a magnetic core part"},
    {10307, "Delete the data row of the last data field used"},
    {10401, "Arrange the windows overlapped"},
    {10402, "Arrange the windows side by side"},
    {10403, "Arrange the windows one above the other"},
    {10404, "Arrange the icons of minimized windows"},
    {17540, "Show or hide the help bar"},
    {10407, "Set warnings, sound and the stamps of SPICE files"},
    {10408, "Set the tolerances of the fit"},
    {10000, "Edit the initial model parameter values of new parts"},
    {10409, "Choose the colours of the graphs"},
    {10410, "Scale the current graph to its data"},
    {10411, "Set the axis ranges of the current graph"},
    {10412, "Step a model parameter and plot each curve"},
    {10500, "List the parts of every open file"},
    {10501, "Find a part by its model name"},
    {10502, "Show the previous part"},
    {10503, "Show the next part"},
    {10504, "Show the first part"},
    {10505, "Show the last part"},
    {10506, "Show the previous graph"},
    {10507, "Show the next graph"},
    {10508, "Show the first graph"},
    {10509, "Show the last graph"},
    {10510, "Show every graph of the part"},
    {10511, "Show the current graph alone"},
    {10600, "Estimate the model parameters of the current graph"},
    {10601, "Fit the model parameters of the current graph to its data"},
    {10602, "Estimate and fit every graph of every part"},
    {10603, "Fit every graph of every part"},
    {17800, "Show the contents of the help"},
    {17801, "Search the help for a topic"},
    {17802, "How to get product support"},
    {17804, "Show the program's version"},
};

}  // namespace

// Ids whose text depends on a range are settled first, and the table answers for the rest.
std::string CommandHelpText(int id) {
    // The recent-file items are numbered without gaps from 3892, so 3894 names RecentFiles[2]. The
    // upper bound keeps the index inside the list, and an empty slot gives an empty line instead
    // of a bare "Load ".
    if (id >= 3892 && id < 3892 + RecentFileCount)
        return RecentFiles[id - 3892].empty() ? std::string() : "Load " + RecentFiles[id - 3892];
    // Ten ids, 10520 to 10529, share one text, so the graph toggles need no rows in the table.
    if (id >= 10520 && id < 10530) return "Show or hide this graph";
    for (const HelpRow& row : kHelpTexts)
        if (row.id == id) return row.text;
    // Ids found nowhere, 0 among them, end here with an empty string, which clears the line rather
    // than leaving the last command's text.
    return {};
}

}  // namespace ob7::modelfit
