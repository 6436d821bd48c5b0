#include "Platform/Digest.hpp"

#include <QByteArray>
#include <QCryptographicHash>

namespace kestrune {

// Qt's own SHA-256: the hash runs at start (the bundled correction module's inventory), and the
// cryptographic library would cost the process several megabytes to map for it.
std::string Digest::sha256Hex(std::string_view bytes) {
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())), QCryptographicHash::Sha256);
    return digest.toHex().toStdString();
}

}  // namespace kestrune
