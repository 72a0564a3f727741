// The state library's own translation unit: it keeps the library buildable while its first pieces
// land one by one, and holds nothing else.
namespace ondrika::app {}
