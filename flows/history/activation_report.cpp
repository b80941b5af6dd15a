#include "flows/history/activation_report.h"

namespace ftq {

std::string activationReport(const ReportValues &values)
{
    // 设备型号, 序列号或IMEI, 首次激活日期, 最后刷机激活日期, FaceTime激活号码, 剩余可用查询次数,
    // 次
    return "           \xC9\xE8\xB1\xB8\xD0\xCD\xBA\xC5\xA3\xBA  " + values.model +
           "\r\n\r\n       \xD0\xF2\xC1\xD0\xBA\xC5\xBB\xF2IMEI\xA3\xBA  " + values.serial +
           "\r\n\r\n       \xCA\xD7\xB4\xCE\xBC\xA4\xBB\xEE\xC8\xD5\xC6\xDA\xA3\xBA  " +
           values.firstActivation +
           "\r\n\r\n   \xD7\xEE\xBA\xF3\xCB\xA2\xBB\xFA\xBC\xA4\xBB\xEE\xC8\xD5\xC6\xDA\xA3\xBA  " +
           values.lastRestore + "\r\n\r\n   FaceTime\xBC\xA4\xBB\xEE\xBA\xC5\xC2\xEB\xA3\xBA  " +
           values.faceTimeNumber +
           "\r\n\r\n   \xCA\xA3\xD3\xE0\xBF\xC9\xD3\xC3\xB2\xE9\xD1\xAF\xB4\xCE\xCA\xFD\xA3\xBA  " +
           values.lookupsLeft + "\xB4\xCE \r\n\r\n";
}

} // namespace ftq
