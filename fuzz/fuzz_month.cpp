// Reads a database whose month file is damaged by the input. The first
// byte chooses: bit 0 a fifo in place of the month file, bit 1 a fifo in
// place of Prm.cfg; the rest are patches of the month file.
#include "dvrdb_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string pristine = fuzzdb::Folder();
    static const std::string work = [] {
        std::string w = pristine + "-month";
        std::system(("rm -rf '" + w + "' && cp -r '" + pristine + "' '" + w + "'").c_str());
        return w;
    }();
    if (size < 1) return 0;
    const std::string month = "/Arh1_12.pdb";
    if (data[0] & 1) fuzzdb::MakeFifo(work + month);
    else fuzzdb::Patch(pristine + month, work + month, data + 1, size - 1);
    if (data[0] & 2) fuzzdb::MakeFifo(work + "/Prm.cfg");
    fuzzdb::ReadAll(work);
    if (data[0] & 2) fuzzdb::Patch(pristine + "/Prm.cfg", work + "/Prm.cfg", nullptr, 0);
    return 0;
}
