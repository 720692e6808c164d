// From a parameter dictionary to the form body of an ERP call: parameter
// text, signature, cipher with a fresh key, Base64, form encoding.
#include "CoreFakes.h"
#include "IDNetWorking.h"
#include "KMRequestContext.h"
#include "KMSecurityHelper.h"
#include "KMUser.h"
#include "SecureStore.h"
#include "SettingsStore.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Gives the user from kemoUser() a fixed sid and skey; signedText reads that skey back from the
// same user, so every benchmark that builds a body calls this first.
void signIn()
{
    KMUser *user = kemoUser();
    user->setSid(QStringLiteral("5f2b8c1e9a7d4e3f"));
    user->setSkey(QStringLiteral("c0ffee00c0ffee00"));
}

// Built once on first use and shared by both typical-call benchmarks: six parameters, one of them
// an integer.
const QVariantMap &typicalParams()
{
    static const QVariantMap params{{u"method"_s, u"sorvan.erp.scene.tickets_review"_s},
                                    {u"ticket_num"_s, u"KM20261212000123"_s},
                                    {u"entrance_id"_s, 3},
                                    {u"source"_s, u"1"_s},
                                    {u"bar_code"_s, u"0"_s},
                                    {u"refund"_s, u"0"_s}};
    return params;
}

// Sixty-four fields of 120 'x' each make 7,680 characters of values, which with names and the
// method comes to about 8 KB of parameter text.
const QVariantMap &eightKilobyteParams()
{
    static const QVariantMap params = [] {
        QVariantMap p{{u"method"_s, u"sorvan.erp.appcustomer.edit"_s}};
        for (int i = 0; i < 64; ++i)
            p.insert(QStringLiteral("field_%1").arg(i), QString(120, QLatin1Char('x')));
        return p;
    }();
    return params;
}

// The cryptographic steps of one call done directly with OpenSSL on a text of
// the same length, no Qt and no text building: a fresh random key and its
// Blowfish schedule, the MD5 signature, Blowfish-CBC with padding, Base64.
// The request body is measured against this floor.
void cryptoFloor(benchmark::State &state, const std::string &text)
{
    // Padding adds 1 to 8 bytes, so 16 spare bytes hold the cipher text; the Base64 buffer allows
    // four characters per three bytes plus room for the terminator.
    std::vector<unsigned char> cipher(text.size() + 16);
    std::vector<unsigned char> base64(cipher.size() / 3 * 4 + 16);
    for (auto _ : state) {
        unsigned char key[8];
        // A new key and schedule on every iteration, as each call ciphers with a fresh key.
        RAND_bytes(key, sizeof key);
        BF_KEY schedule;
        BF_set_key(&schedule, sizeof key, key);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int digestLength = 0;
        EVP_Digest(text.data(), text.size(), digest, &digestLength, EVP_md5(), nullptr);
        // Always pads to the next multiple of 8, each pad byte holding the pad count: 13 bytes
        // become 16 with three bytes of 3, and 16 bytes become 24 with eight bytes of 8.
        const size_t padded = (text.size() / 8 + 1) * 8;
        std::vector<unsigned char> plain(text.begin(), text.end());
        plain.resize(padded, static_cast<unsigned char>(padded - text.size()));
        // Declared inside the loop, so every iteration starts from a zero IV even though
        // BF_cbc_encrypt writes the last cipher block back into it.
        unsigned char iv[8] = {};
        BF_cbc_encrypt(plain.data(), cipher.data(), long(padded), &schedule, iv, BF_ENCRYPT);
        const int written = EVP_EncodeBlock(base64.data(), cipher.data(), int(padded + 8));
        // Keeps the Base64 length and the digest alive so the optimizer cannot drop the work.
        benchmark::DoNotOptimize(written);
        benchmark::DoNotOptimize(digest);
    }
}

// Builds the parameter text, signs it with the user's skey and returns its UTF-8 bytes, giving the
// floor a text as long as the real call's.
std::string signedText(const QVariantMap &params)
{
    signIn();
    const QByteArray body =
        KMSecurityHelper::signParamText(
            KMSecurityHelper::securityHelperFactoryParamerString(params), kemoUser()->skey())
            .toUtf8();
    return body.toStdString();
}

void BM_TypicalCall_CryptoFloor(benchmark::State &state)
{
    // The signed text is made once, outside the timed loop; only the cryptographic steps are
    // timed.
    cryptoFloor(state, signedText(typicalParams()));
}
BENCHMARK(BM_TypicalCall_CryptoFloor);

void BM_EightKilobyteCall_CryptoFloor(benchmark::State &state)
{
    cryptoFloor(state, signedText(eightKilobyteParams()));
}
BENCHMARK(BM_EightKilobyteCall_CryptoFloor);

void BM_TypicalCall(benchmark::State &state)
{
    signIn();
    // The context and parameters are set up once; only formBody runs inside the timed loop.
    const KMRequestContext request = KMRequestContext::erp(QString());
    const QVariantMap &params = typicalParams();
    for (auto _ : state)
        benchmark::DoNotOptimize(IDNetWorking::formBody(request, params));
}
BENCHMARK(BM_TypicalCall);

void BM_EightKilobyteCall(benchmark::State &state)
{
    signIn();
    const KMRequestContext request = KMRequestContext::erp(QString());
    const QVariantMap &params = eightKilobyteParams();
    for (auto _ : state)
        benchmark::DoNotOptimize(IDNetWorking::formBody(request, params));
}
BENCHMARK(BM_EightKilobyteCall);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // In-memory settings and secure stores become the process-wide instances before any benchmark
    // runs, and they live until main returns.
    platform::MemorySettingsStore settings;
    platform::SettingsStore::setInstance(&settings);
    testsupport::MemorySecureStore secure;
    platform::SecureStore::setInstance(&secure);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
