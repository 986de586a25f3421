// Tests of the catalog builder: code repair, printed form, hierarchy, aggregate states and
// categories on small fixtures, then the shape of the shipped files against the source data.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { gunzipSync } from "node:zlib";
import {
  aggregateStateText,
  buildCatalog,
  codeDigits,
  HeadingIndex,
  hierarchyTexts,
  parseTsv,
  printedCode,
  readPositions,
  restoreRomanNumerals,
} from "./catalog.mjs";
import { categoryOf, criterionOf } from "./guidance.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const HEADER = "code\tname\tlink\n";
const STATES =
  "digits\taggregate_state\n00\tНе требует определения\n20\tТвердое\n49\tПрочие сыпучие материалы\n";

describe("parseTsv", () => {
  it("unquotes quoted fields and keeps tabs and quotes inside them", () => {
    const tsv =
      HEADER +
      '4 41 001 21 49 4\t"Катализатор ""серебро на пемзе"" отработанный"\t/fkko/44100121494/\n' +
      '\n1 11 010 11 49 5\t"Семена\tи ""зерно"""\t/fkko/11101011495/\n';
    assert.deepEqual(parseTsv(tsv), [
      {
        fields: {
          code: "4 41 001 21 49 4",
          name: 'Катализатор "серебро на пемзе" отработанный',
          link: "/fkko/44100121494/",
        },
        line: 2,
      },
      {
        fields: {
          code: "1 11 010 11 49 5",
          name: 'Семена\tи "зерно"',
          link: "/fkko/11101011495/",
        },
        line: 4,
      },
    ]);
  });

  const failures = [
    ["a stray quote inside an unquoted field", 'x\tКатализатор "серебро"\t/fkko/1/\n', /line 2/],
    ["a row without its link", "x\tСемена\n", /line 2/],
  ];
  for (const [what, row, message] of failures) {
    it(`refuses ${what}`, () => assert.throws(() => parseTsv(HEADER + row), message));
  }
});

describe("restoreRomanNumerals", () => {
  const cases = [
    [
      "хлорида железа (iii) в производстве хлорида железа (ii)",
      "хлорида железа (III) в производстве хлорида железа (II)",
    ],
    ["оксида меди (i)", "оксида меди (I)"],
    ["содержащий хром (vi), отработанный", "содержащий хром (VI), отработанный"],
    [
      "отходы которых отнесены к v классу опасности",
      "отходы которых отнесены к V классу опасности",
    ],
    ["отнесенных к i - iii классам опасности", "отнесенных к I - III классам опасности"],
    ["объектов размещения отходов i - v классов", "объектов размещения отходов I - V классов"],
    ["Отходы iii стадии фильтрации", "Отходы III стадии фильтрации"],
    ["хрома (viii) и (iv)", "хрома (VIII) и (IV)"],
    // Latin words and letters outside those contexts stay as they are.
    ["регенерации n-метилпирролидона, ph = 9,0", "регенерации n-метилпирролидона, ph = 9,0"],
    ["детоксикации vx", "детоксикации vx"],
    ["(pos-терминал)", "(pos-терминал)"],
    ["витамин (ix)", "витамин (ix)"],
    ["класс vi", "класс vi"],
    ["вид v-образный классический", "вид v-образный классический"],
  ];
  for (const [source, restored] of cases) {
    it(`gives "${restored}"`, () => assert.equal(restoreRomanNumerals(source), restored));
  }
});

describe("codeDigits", () => {
  const row = (code, link) => ({ code, name: "x", link });
  const cases = [
    {
      row: row("1 11 010 11 49 5", "/fkko/11101011495/"),
      digits: "11101011495",
    },
    // A non-breaking space swallowed digits of the printed code: the link carries them all.
    {
      row: row("2 21 \u00a02 11 20 5", "/fkko/221 21111205/"),
      digits: "22121111205",
    },
    { row: row("", "/fkko/30000000000/"), digits: "30000000000" },
  ];
  for (const { row: fields, digits } of cases) {
    it(`takes ${digits} from ${JSON.stringify(fields)}`, () => {
      assert.equal(codeDigits(fields, 2), digits);
    });
  }

  const failures = [
    {
      row: row("1 11 010 11 49 5", "/fkko/1110101149/"),
      message: /does not hold 11 digits/,
    },
    {
      row: row("1 11 010 11 49 5", "/fkko/11101011494/"),
      message: /disagrees with link/,
    },
    {
      row: row("1 11 010 11 49 5", undefined),
      message: /does not hold 11 digits/,
    },
  ];
  for (const { row: fields, message } of failures) {
    it(`refuses ${JSON.stringify(fields)}`, () => {
      assert.throws(() => codeDigits(fields, 7), message);
    });
  }
});

describe("printedCode", () => {
  for (const [digits, printed] of [
    ["11101011495", "1 11 010 11 49 5"],
    ["90000000000", "9 00 000 00 00 0"],
  ]) {
    it(`prints ${digits} as ${printed}`, () => assert.equal(printedCode(digits), printed));
  }
});

describe("readPositions", () => {
  it("sorts by code, repairs damaged rows and capitalises Roman numerals", () => {
    const tsv =
      HEADER +
      "1 11 010 11 49 5\tСемена\t/fkko/11101011495/\n" +
      "1 \u00a000 00 00 0\tБЛОК отходов i - v классов\t/fkko/1 0000000000/\n";
    assert.deepEqual(readPositions(tsv), [
      { digits: "10000000000", name: "БЛОК отходов I - V классов" },
      { digits: "11101011495", name: "Семена" },
    ]);
  });

  it("refuses a code that occurs twice", () => {
    const row = "1 11 010 11 49 5\tСемена\t/fkko/11101011495/\n";
    assert.throws(() => readPositions(HEADER + row + row), /occurs twice/);
  });

  it("refuses a row without a name", () => {
    assert.throws(
      () => readPositions(`${HEADER}1 11 010 11 49 5\t \t/fkko/11101011495/\n`),
      /line 2/,
    );
  });
});

describe("aggregateStateText", () => {
  const states = new Map([
    ["00", "Не требует определения"],
    ["20", "Твердое"],
    ["21", "Кусковая форма"],
  ]);
  const cases = [
    ["21", "Кусковая форма"],
    ["00", "Не требует определения"],
    // A pair missing from the table takes its tens row...
    ["29", "Твердое"],
    // ...or, without one, a text that names the unknown pair.
    ["92", "Прочие формы (код агрегатного состояния 92 не описан в таблице кодов)"],
  ];
  for (const [pair, text] of cases) {
    it(`gives "${text}" for ${pair}`, () => assert.equal(aggregateStateText(pair, states), text));
  }
});

describe("hierarchyTexts", () => {
  const tsv =
    HEADER +
    [
      ["10000000000", "БЛОК"],
      ["11000000000", "ТИП"],
      ["11100000000", "Подтип"],
      ["11101000000", "Группа"],
      ["11101100000", "Подгруппа"],
      ["11101111494", "Вид в подгруппе"],
      ["11101021492", "Вид в группе"],
      ["15410000000", "Группа без подтипа"],
      ["15411001215", "Вид без подтипа"],
      ["15000000000", "ТИП ЛЕС"],
    ]
      .map(([digits, name]) => `x\t${name}\t/fkko/${digits}/`)
      .join("\n");
  const positions = readPositions(tsv);
  const index = new HeadingIndex(positions);
  const byDigits = (digits) => positions.find((p) => p.digits === digits);
  const cases = [
    { digits: "11101111494", production: "Подтип", process: "Подгруппа" },
    { digits: "11101021492", production: "Подтип", process: "Группа" },
    // A heading takes both from its own parents, never from itself.
    { digits: "11101100000", production: "Подтип", process: "Группа" },
    { digits: "11100000000", production: "ТИП", process: "ТИП" },
    { digits: "11000000000", production: "БЛОК", process: "БЛОК" },
    // Without a type-level heading the nearest heading above that level stands in.
    {
      digits: "15411001215",
      production: "ТИП ЛЕС",
      process: "Группа без подтипа",
    },
    {
      digits: "10000000000",
      production: "БЛОК",
      process: "Все виды деятельности блока 1 каталога",
    },
  ];
  for (const { digits, production, process } of cases) {
    it(`describes ${digits}`, () => {
      assert.deepEqual(hierarchyTexts(byDigits(digits), index), {
        production,
        process,
      });
    });
  }
});

describe("categoryOf", () => {
  const cases = [
    ["46101001205", "Лом и отходы, содержащие незагрязненные черные металлы", "metal"],
    ["46101001205", "Лом силикатных кирпичей при ремонте", "mineral"],
    // A hazardous contaminant decides over the material named first.
    ["40213101625", "Ткань фильтровальная, загрязненная нефтепродуктами", "oil"],
    ["47110101521", "Лампы ртутные, утратившие потребительские свойства", "mercury"],
    // Otherwise the material named first wins.
    ["43811102514", "Тара полиэтиленовая, загрязненная кислотами", "plastic"],
    ["36122101424", "Опилки черных металлов в смеси незагрязненные", "metal"],
    ["30531101215", "Опилки натуральной чистой древесины", "wood"],
    // "шин" inside "машин" is no tyre.
    ["92111001505", "Шины пневматические автомобильные отработанные", "rubber"],
    ["48800000000", "Прочие машины", "electronics"],
    // No word matches: the code prefix decides; no prefix either: no category.
    ["11111001235", "Мякина", "organic"],
    ["99999999994", "Нечто", null],
  ];
  for (const [digits, name, id] of cases) {
    it(`files "${name}" under ${id}`, () => assert.equal(categoryOf(digits, name)?.id ?? null, id));
  }
});

describe("criterionOf", () => {
  const cases = [
    ["Группа", null, "—"],
    ["Опилки натуральной чистой древесины", 5, "э"],
    ["Осадок механической очистки", 4, "р, э"],
    ["Лампы ртутные", 1, "р"],
  ];
  for (const [name, hazardClass, criterion] of cases) {
    it(`gives ${criterion} for "${name}" of class ${hazardClass}`, () => {
      assert.equal(criterionOf(name, hazardClass), criterion);
    });
  }
});

describe("buildCatalog", () => {
  it("writes the eleven fields in order and the operator subset of waste types", () => {
    const tsv =
      HEADER +
      "1 00 000 00 00 0\tБЛОК\t/fkko/10000000000/\n" +
      "1 11 010 11 49 5\tСемена\t/fkko/11101011495/\n";
    const { full, operator } = buildCatalog(tsv, STATES);
    assert.deepEqual(Object.keys(full[0]), [
      "code",
      "name",
      "fkko_code",
      "hazard_class",
      "production",
      "process",
      "aggregate_state",
      "criterion",
      "document_basis",
      "recycling_technology",
      "economic_note",
    ]);
    assert.equal(full[0].hazard_class, null);
    assert.equal(full[0].aggregate_state, "Не требует определения");
    assert.deepEqual(operator, [
      {
        code: "FKKO-11101011495",
        name: "Семена",
        fkko_code: "1 11 010 11 49 5",
        hazard_class: 5,
      },
    ]);
  });
});

describe("shipped catalog files", () => {
  const sourceNames = new Map(
    parseTsv(readFileSync(join(here, "data", "fkko-2026-03-25.tsv"), "utf8")).map(({ fields }) => [
      fields.link.replace(/\D/g, ""),
      fields.name.trim(),
    ]),
  );
  const sourceDigits = [...sourceNames.keys()].sort();
  const read = (file) => {
    const text = gunzipSync(readFileSync(join(here, "..", "..", "resources", file))).toString(
      "utf8",
    );
    return { text, records: JSON.parse(text) };
  };
  const full = read("fkko_ordavin.json.gz");
  const operator = read("fkko_operator.json.gz");

  it("hold every source position once, in code order, compact and unescaped", () => {
    assert.deepEqual(
      full.records.map((r) => r.code.slice(5)),
      sourceDigits,
    );
    assert.equal(full.text, JSON.stringify(full.records));
    assert.doesNotMatch(full.text, /\\u/);
  });

  it("carry the source's names unquoted", () => {
    for (const { code, name } of full.records) {
      assert.doesNotMatch(name, /""|^"|"$/, code);
    }
    assert.equal(
      full.records.find((r) => r.code === "FKKO-44100121494").name,
      'Катализатор "серебро на пемзе" отработанный',
    );
  });

  it("differ from the source names only in Roman numerals put in capitals", () => {
    const lowerNumeral = /(?<![\p{L}\p{N}])(?:i|ii|iii|iv|v|vi|vii|viii)(?![\p{L}\p{N}])/u;
    const changed = [];
    for (const record of full.records) {
      const source = sourceNames.get(record.code.slice(5));
      assert.equal(record.name.length, source.length, record.code);
      for (let i = 0; i < source.length; i += 1) {
        const [was, is] = [source[i], record.name[i]];
        if (was !== is) assert.ok("iv".includes(was) && is === was.toUpperCase(), record.code);
      }
      if (record.name !== source) changed.push(`\`${record.fkko_code}\` ${record.name}`);
      for (const field of ["name", "production", "process"]) {
        assert.doesNotMatch(record[field], lowerNumeral, `${record.code}.${field}`);
      }
    }
    // The data notes list every name the rule changed, and no other.
    const notes = readFileSync(join(here, "README.md"), "utf8");
    const listed = [...notes.matchAll(/^ {2}- (`\d[\d ]+` .+)$/gm)].map((m) => m[1]);
    assert.deepEqual(listed, changed);
  });

  it("give classes from the last digit and null to group headings", () => {
    for (const record of full.records) {
      const last = Number(record.code.at(-1));
      assert.equal(record.hazard_class, last === 0 ? null : last, record.code);
      assert.equal(record.fkko_code.replace(/ /g, ""), record.code.slice(5), record.code);
    }
  });

  it("leave no text field of the full file empty", () => {
    for (const record of full.records) {
      for (const [field, value] of Object.entries(record)) {
        if (field !== "hazard_class") assert.ok(value.trim() !== "", `${record.code}.${field}`);
      }
    }
  });

  it("make the operator file exactly the waste types with their four fields", () => {
    const expected = full.records
      .filter((r) => r.hazard_class !== null)
      .map(({ code, name, fkko_code, hazard_class }) => ({
        code,
        name,
        fkko_code,
        hazard_class,
      }));
    assert.deepEqual(operator.records, expected);
    assert.equal(
      operator.records.length,
      sourceDigits.filter((digits) => !digits.endsWith("0")).length,
    );
  });
});
