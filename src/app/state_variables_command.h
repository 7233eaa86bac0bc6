#pragma once
// The State Variables editor on the active analysis: the analysis window's command (F12)
// opens it over the compiled circuit; its .IC statements go into the circuit's text,
// which compiles again, and its print-out opens in a text window.

namespace ob7 {

class CG2DFrame;

void ConnectStateVariablesEditor(CG2DFrame& frame);

}  // namespace ob7
