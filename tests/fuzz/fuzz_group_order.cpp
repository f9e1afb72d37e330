// The combine order file, loaded by the group-order editor over a master of four subjects of
// the example project, in groups of two separated by the first variable.
#include "FuzzSupport.h"
#include "common/ReplacementFile.h"
#include "masters/OrderEditor.h"
#include "masters/OrderFiles.h"
#include "means/MasterLoader.h"

using namespace velk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AppState s;
    fuzz::OpenExample(s);
    s.params.PrimaryPath = fuzz::ScratchFolder();
    const std::string master = "Sub ID's, Experimenter, Interval, Net(Test 1)\r\n101,  1,  1,  12\r\n102,  1,  2,  9\r\n"
                               "103,  2,  1,  20\r\n104,  2,  3,  7\r\n105,  1,  1,  3\r\n";
    LoadTheBigOne(master, "Example Master.txt", 5, 4, s.loaded);
    s.groups.SubjectsPerGroup = 2;
    s.groups.SeparatingVariable = static_cast<I16>(size % 2);  // with and without a separating variable
    std::string path = CombineOrderFilePath(s.params);
    WriteWholeFile(path, std::string(reinterpret_cast<const char*>(data), size));

    OrderFrame frame;
    OrderHooks hooks;
    hooks.tell = [](const OrderMessage& m) { fuzz::PlainMessage(m.text); };
    hooks.ask = [](const OrderMessage&) { return false; };
    hooks.trap = [](const FileError&) { return false; };
    SeededUniformSource random(1);
    OrderEditor editor(s, frame, hooks, random);
    editor.PrepCombOrder();
    editor.cmdLoadOrder_Click();
    return 0;
}
