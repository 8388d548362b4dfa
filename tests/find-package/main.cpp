#include <qor/container/Buffer.h>
#include <qor/hash/Md5.h>
#include <qor/hash/MurmurThree32.h>

#include <string>

int main()
{
    qor::container::Buffer buffer(std::string("abc"));
    bool const ok = qor::hash::MurmurThree32::MakeData(boost::string_view("abc")).GetValue() == 0xDB7DA6F2u
        && qor::hash::Md5(buffer.ToStringView().data(), buffer.GetSize()).GetHexString()
            == "900150983cd24fb0d6963f7d28e17f72";
    return ok ? 0 : 1;
}
