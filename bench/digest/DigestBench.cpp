// SHA-256 of a 1 GiB file by Updates::sha256 beside `openssl dgst -sha256` and
// `sha256sum` on the same file in the same run, then seal verification of a
// 2,000-file / 500 MB bundle beside the digest of the same bytes.
//
//   bench_digest [--dir FOLDER] [--mib N] [--rounds N]
//
// Every figure is the best of the rounds, measured with the file in the page
// cache (one untimed read first), so the comparison is between the hashing
// code paths and not the disk.

#include "BenchFiles.h"

#include "Bench.h"
#include "BenchClock.h"
#include "BenchOptions.h"
#include "Command.h"
#include "Scratch.h"

#include "fennkit/BundleSeal.h"
#include "fennkit/Base64.h"
#include "fennkit/Ed25519.h"
#include "fennkit/FileDigest.h"
#include "fennkit/Updates.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using BenchClock::bestSeconds;

// The digest another tool printed: "SHA2-256(file)= hex" for openssl, "hex  file" for sha256sum.
std::string digestOf(const QString& program, const QStringList& arguments)
{
    const std::string output = Command::run(program, arguments).toStdString();
    const auto equals = output.find("= ");
    const std::string digest = equals != std::string::npos ? output.substr(equals + 2) : output;
    return digest.substr(0, digest.find_first_of(" \n"));
}

void line(const char* what, double seconds, double bytes)
{
    std::printf("  %-44s %8.3f s  %6.2f GB/s\n", what, seconds, bytes / seconds / 1e9);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return Bench::run("bench_digest", [&] {
        const BenchOptions options(argc, argv);
        const auto mib = std::uint64_t(options.number("--mib", 1024));
        const int rounds = int(options.number("--rounds", 3));
        const Scratch scratch(options.parent(), QStringLiteral("digest"));
        BenchFiles files(scratch.path());
        const double size = static_cast<double>(mib) * 1024 * 1024;
        std::printf("digest of a %llu MiB file (best of %d, page cache warm)\n",
                    static_cast<unsigned long long>(mib), rounds);
        const auto big = files.bigFile(QStringLiteral("big.bin"), mib * 1024 * 1024);
        const QString bigName = QFile::decodeName(big.c_str());
        const std::string ours = Updates::sha256(big); // also warms the page cache

        std::string openssl;
        std::string coreutils;
        const double fennkit = bestSeconds(rounds, [&] {
            if (Updates::sha256(big) != ours)
                throw std::runtime_error("unstable digest");
        });
        const double dgst = bestSeconds(rounds, [&] {
            openssl = digestOf(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha256"), bigName});
        });
        const double sum = bestSeconds(rounds, [&] { coreutils = digestOf(QStringLiteral("sha256sum"), {bigName}); });
        if (openssl != ours || coreutils != ours)
            throw std::runtime_error("the three digests differ: " + ours + " " + openssl + " " + coreutils);
        line("Updates::sha256", fennkit, size);
        line("openssl dgst -sha256", dgst, size);
        line("sha256sum", sum, size);
        std::printf("  ratio (throughput) vs openssl dgst: %.3fx   vs sha256sum: %.3fx   (target >= 0.95x openssl)\n",
                    dgst / fennkit, sum / fennkit);
        std::filesystem::remove(big);

        constexpr int bundleFiles = 2000;
        const std::uint64_t bundleBytes = 500ull * 1000 * 1000;
        std::printf("\nseal verification of a %d-file / %.0f MB bundle (best of %d, page cache warm)\n", bundleFiles,
                    static_cast<double>(bundleBytes) / 1e6, rounds);
        const auto bundle = files.bundle(QStringLiteral("Bench"), bundleFiles, bundleBytes);
        Ed25519::Seed seed = Ed25519::generateSeed();
        const double sealing = BenchClock::seconds([&] { BundleSeal::write(bundle, seed); });
        const std::vector<std::string> keys {Base64::encode(Ed25519::publicKey(seed))};

        // The same bytes hashed file by file with one reusable digest, no checks.
        std::vector<std::filesystem::path> paths;
        double total = 0;
        for (const auto& item : std::filesystem::recursive_directory_iterator(bundle)) {
            if (item.is_regular_file() && !item.is_symlink()) {
                paths.push_back(item.path());
                total += static_cast<double>(item.file_size());
            }
        }
        FileDigest digest;
        const double hashing = bestSeconds(rounds, [&] {
            for (const auto& path : paths)
                digest.ofFile(path);
        });
        const auto joined = files.bigFile(QStringLiteral("same-size.bin"), static_cast<std::uint64_t>(total));
        Updates::sha256(joined);
        const double oneFile = bestSeconds(rounds, [&] { Updates::sha256(joined); });
        std::filesystem::remove(joined);

        SealResult result;
        const double verifying = bestSeconds(rounds, [&] { result = BundleSeal::verify(bundle, keys); });
        if (!result.passed)
            throw std::runtime_error("the bench bundle does not verify: " + result.reason);
        std::printf("  %zu files, %.1f MB\n", paths.size(), total / 1e6);
        line("BundleSeal::write (once, cold-ish)", sealing, total);
        line("FileDigest over every file (same bytes)", hashing, total);
        line("Updates::sha256 of one file of that size", oneFile, total);
        line("BundleSeal::verify", verifying, total);
        std::printf("  verify / per-file digest: %.3fx   verify / one-file digest: %.3fx\n", verifying / hashing,
                    verifying / oneFile);
    });
}
