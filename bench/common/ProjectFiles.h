#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// A user's recent projects as Orvane and Lunavo write them, for the benchmarks
// that load a heavy user's home. Every write throws when it fails.
namespace ProjectFiles {

QByteArray jpeg(const QImage& image);
// <folder>/night-<i>.meta.json, its thumbnail inside as Base64.
void night(const QString& folder, int i, const QByteArray& thumb);
// <folder>/ep-<i>.lunavo naming <shows>/ep-<i> as its folder, its thumbnail beside it.
void episode(const QString& folder, int i, const QByteArray& thumb, const QByteArray& shows);

} // namespace ProjectFiles
