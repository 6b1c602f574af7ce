/*
 * Implements a command-line tool that creates keys, signs and verifies manifests, seals bundles
 * and packs them into release archives. The entry point parses the arguments, dispatches on the
 * command word and maps exceptions to exit codes. Each command checks its arguments before it
 * touches files and throws on failure, so returning normally means success. Results go to one
 * stream and diagnostics to the other, which lets a calling program parse the output.
 */
#include "ReleaseTool.h"

#include "ReleaseBundle.h"
#include "KeyFile.h"
#include "ToolError.h"
#include "ZipPacker.h"
#include "fennkit/Base64.h"
#include "fennkit/BundleSeal.h"
#include "fennkit/Ed25519.h"
#include "fennkit/Manifest.h"
#include "fennkit/Release.h"
#include "fennkit/Seal.h"
#include "fennkit/StrictJson.h"
#include "fennkit/Updates.h"
#include "fennkit/VersionText.h"

#include <sodium.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <iterator>

namespace {

std::string readAll(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    // Some platforms let a directory be opened as a stream and fail only on reading, so it is
    // ruled out by name.
    if (!file || std::filesystem::is_directory(path))
        throw ToolError("cannot read " + path.string());
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        throw ToolError("cannot read " + path.string());
    return bytes;
}

void writeAll(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    // Closing flushes what is still buffered, so a full disk shows up in the check below instead
    // of being lost in the destructor.
    file.close();
    if (!file)
        throw ToolError("cannot write " + path.string());
}

// Holds a private key only as long as a command needs it, and wipes it after.
class ScopedSeed {
public:
    explicit ScopedSeed(const std::filesystem::path& path) : seed_(KeyFile::read(path)) {}
    ~ScopedSeed() { sodium_memzero(seed_.data(), seed_.size()); }
    // A copy would be one more place holding the key, so copying is ruled out.
    ScopedSeed(const ScopedSeed&) = delete;
    ScopedSeed& operator=(const ScopedSeed&) = delete;
    const Ed25519::Seed& bytes() const { return seed_; }

private:
    Ed25519::Seed seed_;
};

} // namespace

const char* ReleaseTool::usage()
{
    return "usage: fenn-release keygen OUT\n"
           "       fenn-release sign MANIFEST --key FILE\n"
           "       fenn-release verify MANIFEST SIG --key BASE64 [--key BASE64]...\n"
           "       fenn-release seal BUNDLE --key FILE\n"
           "       fenn-release pack BUNDLE --url URL --min-macos N [--notes TEXT] -o ZIP\n";
}

// Exit codes are 0 for success, 1 for a failed operation and 2 for a wrong command line. Arguments
// are parsed inside the try block because their constructor throws too, and the UsageError handler
// has to stand before the general one to give its own code.
int ReleaseTool::main(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    if (argc <= 1) {
        err << usage();
        return 2;
    }
    try {
        const Arguments arguments(argc, argv);
        return ReleaseTool(out, err).run(arguments);
    } catch (const UsageError& error) {
        err << "fenn-release: " << error.what() << '\n';
        return 2;
    } catch (const std::exception& error) {
        err << "fenn-release: " << error.what() << '\n';
        return 1;
    }
}

int ReleaseTool::run(const Arguments& arguments)
{
    const std::string& command = arguments.command();
    if (command == "keygen")
        return keygen(arguments);
    if (command == "sign")
        return sign(arguments);
    if (command == "verify")
        return verify(arguments);
    if (command == "seal")
        return seal(arguments);
    if (command == "pack")
        return pack(arguments);
    throw UsageError(command.empty() ? "no command given" : "unknown command " + command);
}

// The private half goes to the file and the public half to the output as Base64. The file is
// created first, so a public key is printed only once its private key is stored.
int ReleaseTool::keygen(const Arguments& arguments)
{
    arguments.allowOnly({});
    arguments.expectPositional(1, "keygen OUT");
    Ed25519::Seed seed = Ed25519::generateSeed();
    try {
        KeyFile::create(arguments.positional()[0], seed);
        out_ << Base64::encode(Ed25519::publicKey(seed)) << '\n';
    } catch (...) {
        // ScopedSeed loads from a file and cannot hold a fresh seed, so this one is wiped by hand
        // on both the failing and the normal path.
        sodium_memzero(seed.data(), seed.size());
        throw;
    }
    sodium_memzero(seed.data(), seed.size());
    return 0;
}

// The signature covers the file's exact bytes, not a re-encoded form, so even a changed space
// afterwards calls for signing again. It is written beside the input: manifest.json gives
// manifest.json.sig.
int ReleaseTool::sign(const Arguments& arguments)
{
    arguments.allowOnly({"--key"});
    arguments.expectPositional(1, "sign MANIFEST --key FILE");
    const std::filesystem::path manifest = arguments.positional()[0];
    const ScopedSeed seed(arguments.required("--key"));
    const std::string bytes = readAll(manifest);
    // Signing something the app would then refuse to decode helps nobody.
    try {
        // The decoded result is dropped; only the exception matters.
        Manifest::fromText(bytes);
    } catch (const JsonShapeError& error) {
        throw ToolError(manifest.string() + " is not a valid manifest: " + error.what());
    }
    writeAll(manifest.string() + ".sig", Updates::sign(bytes, seed.bytes()));
    return 0;
}

int ReleaseTool::verify(const Arguments& arguments)
{
    arguments.allowOnly({"--key"});
    if (arguments.positional().size() < 2)
        throw UsageError("usage: fenn-release verify MANIFEST SIG --key BASE64 [--key BASE64]...");
    // Keys may follow one --key as a list, or each come with its own --key.
    std::vector<std::string> keys = arguments.all("--key");
    // The first two words are the manifest and the signature. In "verify M S --key A B" the option
    // takes A and B lands as a third word, so the keys become A and B.
    keys.insert(keys.end(), arguments.positional().begin() + 2, arguments.positional().end());
    if (keys.empty())
        throw UsageError("verify needs --key");
    // Tells unusable keys apart from a signature that does not match. It stops only when the list
    // of usable keys is empty.
    if (Ed25519::keys(keys).empty())
        throw ToolError("no usable key: a key is the Base64 text of 32 bytes");
    const std::string bytes = readAll(arguments.positional()[0]);
    const std::string signature = readAll(arguments.positional()[1]);
    // Checked separately before decoding, because Updates::manifest gives one empty result and
    // could not say whether the signature or the document was at fault.
    if (!Ed25519::verifyText(signature, bytes, Ed25519::keys(keys)))
        throw ToolError("signature does not verify with the given keys");
    const auto manifest = Updates::manifest(bytes, signature, keys);
    if (!manifest)
        throw ToolError("signature verifies, but the document is not a valid manifest");
    out_ << "verified: " << manifest->apps.size() << " apps, issued " << manifest->issued << '\n';
    return 0;
}

int ReleaseTool::seal(const Arguments& arguments)
{
    arguments.allowOnly({"--key"});
    arguments.expectPositional(1, "seal BUNDLE --key FILE");
    const std::filesystem::path bundle = arguments.positional()[0];
    const ScopedSeed seed(arguments.required("--key"));
    if (!std::filesystem::is_directory(bundle))
        throw ToolError("no bundle folder at " + bundle.string());
    ReleaseBundle::read(bundle); // a folder without bundle information is no bundle to seal
    try {
        BundleSeal::write(bundle, seed.bytes());
    } catch (const std::exception& error) {
        throw ToolError("cannot seal " + bundle.string() + ": " + error.what());
    }
    return 0;
}

// The order matters: arguments and bundle information are checked before the archive is written,
// so a bad call leaves no new ZIP. The bundle should be sealed beforehand, since the archive holds
// it as it is at this moment.
int ReleaseTool::pack(const Arguments& arguments)
{
    arguments.allowOnly({"--url", "--min-macos", "--notes", "-o"});
    arguments.expectPositional(1, "pack BUNDLE --url URL --min-macos N [--notes TEXT] -o ZIP");
    const std::filesystem::path bundle = arguments.positional()[0];
    const std::string url = arguments.required("--url");
    const std::string minimum = arguments.required("--min-macos");
    const std::filesystem::path zip = arguments.required("-o");
    const auto minMacOS = VersionText::integer(minimum);
    if (url.empty())
        throw ToolError("--url is empty");
    // A leading sign is refused even where the number itself would parse: "13" passes, "+13" does
    // not.
    if (!minMacOS || minimum.front() == '+' || minimum.front() == '-')
        throw ToolError("--min-macos is not a whole number: " + minimum);
    if (!std::filesystem::is_directory(bundle))
        throw ToolError("no bundle folder at " + bundle.string());
    const ReleaseBundle info = ReleaseBundle::read(bundle);

    // Must come before the size and digest below, which describe the finished archive.
    ZipPacker::pack(bundle, zip);
    Release release; // built as the type the app decodes, so no field can be forgotten
    release.version = info.version;
    release.build = info.build;
    release.url = url;
    release.size = static_cast<std::int64_t>(std::filesystem::file_size(zip));
    release.sha256 = Updates::sha256(zip);
    release.bundleID = info.bundleID;
    release.minMacOS = *minMacOS;
    // Without the option the field is still present, as empty text.
    release.notes = arguments.optional("--notes").value_or("");
    // The manifest's own field order, so the entry pastes into the list as it reads.
    const nlohmann::ordered_json entry {
        {"version", release.version},   {"build", release.build},       {"url", release.url},
        {"size", release.size},         {"sha256", release.sha256},     {"bundleID", release.bundleID},
        {"minMacOS", release.minMacOS}, {"notes", release.notes},
    };
    // Only the entry may go to this stream, because FennRelease::pack parses the whole output as
    // one JSON object.
    out_ << entry.dump(2) << '\n';
    // Looks just for the listing file, not whether it matches the contents. It is a warning on the
    // error stream, so the exit code stays 0 and the printed entry stays parseable.
    if (!std::filesystem::exists(bundle / Seal::listingPath))
        err_ << "fenn-release: warning: " << bundle.string() << " is not sealed; the app will refuse it\n";
    return 0;
}
