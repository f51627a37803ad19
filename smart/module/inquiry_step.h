#pragma once
// InquiryStep: the inquiry and the collection of remote names, keyed on CurrentOperation (101
// start, 102 collecting, 103 complete, 105 names, 109 finished).

namespace tarvo::smart {

class PanelApp;

void InquiryStep(PanelApp& app);

}  // namespace tarvo::smart
