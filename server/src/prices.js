// What a player can buy with coins, and so the only amounts by which a
// profile update may lower a balance: the phrase packs (1 000 to 250 000),
// the emoji packs (1 000 to 100 000) and a paid fortune-wheel turn (300).
export const SHOP_PRICES = new Set([300, 1000, 5000, 10000, 50000, 100000, 250000]);

// The packs the shop sells, by kind and pack number: the six phrase packs
// (0 to 5) and the emoji packs 1 to 5 (pack 0 is free).
export const PACK_PRICES = {
  chat: [1000, 5000, 10000, 50000, 100000, 250000],
  emoji: [null, 1000, 5000, 10000, 50000, 100000],
};
export const packPrice = (kind, pack) => (Object.hasOwn(PACK_PRICES, kind) && Number.isInteger(pack)
  ? PACK_PRICES[kind][pack] ?? null : null);
