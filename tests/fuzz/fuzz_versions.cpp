// The package's version files, "package-minor-version.txt" and
// "package-major-version.txt", written from the input into a temporary folder.
#include "FuzzSupport.h"
#include "launcher/online/PackageVersions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = FuzzBytes(data, size);
    const QString folder = FuzzFolder();
    WriteFuzzFile(folder + QStringLiteral("package-minor-version.txt"), input);
    WriteFuzzFile(folder + QStringLiteral("package-major-version.txt"), input);
    ReadPackageVersions(folder);
    return 0;
}
