#pragma once

#include "sim/simcodec.h"

#include <QByteArray>

#include <optional>

// Request frames as the console builds them, for driving the virtual reader.
namespace simtest {

inline QByteArray hex(const char *digits) { return QByteArray::fromHex(digits); }

inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(v);
    return out;
}

inline QByteArray plainRead(int page)
{
    return tavo::sim::buildFrame(hex("0DC80132AA004A01E001080201") + char(page * 4));
}

inline QByteArray selectRead(int page, int password)
{
    return tavo::sim::buildFrame(hex("10C80132AA004A01E001080204") +
                                 tavo::sim::withTagCrc(bytes({page * 4 + 3, password})));
}

// The request with the zero block: reads (mode 3) and locks (mode 2) of pages 11 and 12.
inline QByteArray longRequest(int address)
{
    return tavo::sim::buildFrame(hex("18E801320FAA004A01E00108020B") +
                                 tavo::sim::withTagCrc(char(address) + QByteArray(8, '\0')));
}

// data as it travels: for pages 8..12 the reverse of the digits the operator typed.
inline QByteArray writeRequest(int page, const QByteArray &data, std::optional<int> password = std::nullopt)
{
    const QByteArray address(1, char(page * 4 + 1));
    if (page == 11 || page == 12)
        return tavo::sim::buildFrame(hex("1DE801321EAA004A01E001080210") +
                                     tavo::sim::withTagCrc(address + QByteArray(8, '\0') + data));
    const bool one = data.size() == 1;
    const QByteArray fixed = password ? hex(one ? "12E801320FAA004A01E001080205" : "16E801320FAA004A01E001080209")
                                      : hex(one ? "11E801320FAA004A01E001080204" : "15E801320FAA004A01E001080208");
    const QByteArray pwd = password ? QByteArray(1, char(*password)) : QByteArray();
    return tavo::sim::buildFrame(fixed + tavo::sim::withTagCrc(address + pwd + data));
}

inline QByteArray lockRequest(int page, std::optional<int> password = std::nullopt)
{
    if (page == 11 || page == 12)
        return longRequest(page * 4 + 2);
    if (password)
        return tavo::sim::buildFrame(hex("0868320F04") + tavo::sim::withTagCrc(bytes({page * 4 + 2, *password})));
    return tavo::sim::buildFrame(hex("0768320F03") + tavo::sim::withTagCrc(bytes({page * 4 + 2})));
}

} // namespace simtest
