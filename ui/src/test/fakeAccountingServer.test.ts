import { beforeEach, describe, expect, it } from "vitest";
import { ApiError } from "../foundation/server/apiError";
import { CommandError, invokeCommand } from "../foundation/server/invokeCommand";
import {
  classifyBatch,
  clearRequestCache,
  createBatch,
  createOperation,
  downloadBatchDocument,
  downloadReport,
  fetchAllWasteTypes,
  fetchBatchBalance,
  fetchBatches,
  fetchClassificationHistory,
  fetchDashboard,
  fetchDepartments,
  fetchOperations,
  fetchStoredReports,
  rejectBatch,
  requestLogin,
  uploadBatchDocument,
  uploadReport,
} from "../foundation/server/serverFacade";
import {
  FakeAccountingServer,
  TEST_PASSWORD,
  TRANSFER_FOLDER,
  testUser,
  type TestRole,
} from "./fakeAccountingServer";

let server: FakeAccountingServer;

beforeEach(() => {
  clearRequestCache();
  server = new FakeAccountingServer();
});

async function signInAs(role: TestRole) {
  await requestLogin(testUser(role).email, TEST_PASSWORD);
}

const NEW_BATCH = {
  code: "ПАР-100",
  name: "Опилки древесные",
  fkko_code: "3 05 291 11 43 5",
  hazard_class: 5,
  volume: 1500,
  volume_unit: "kg",
  volume_tons: 1.5,
  storage_deadline_hours: 48,
  source_department: "Котельная",
};

function failureOf(promise: Promise<unknown>) {
  return promise.then(
    () => undefined,
    (failure: unknown) => failure,
  );
}

describe("the fake accounting server", () => {
  it("lists a created batch in the next read, newest first, with its balance in tons", async () => {
    await signInAs("operator");
    const before = await fetchBatches();
    const created = await createBatch(NEW_BATCH);

    const after = await fetchBatches();
    expect(after).toHaveLength(before.length + 1);
    expect(after[0]).toMatchObject({
      id: created.id,
      code: "ПАР-100",
      status: "accepted",
      volume_tons: 1.5,
      remaining_tons: 1.5,
      documents: [],
    });
    expect(after[0].received_at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+05:00$/u);
    expect(await fetchBatchBalance(created.id)).toMatchObject({
      received_tons: 1.5,
      remaining_tons: 1.5,
    });
    expect((await fetchBatches({ status: "accepted" })).map((batch) => batch.code)).toContain(
      "ПАР-100",
    );
  });

  it.each([
    ["a duplicate code", { code: "ПАР-001" }, 409, "Партия с кодом ПАР-001 уже существует"],
    [
      "missing fields",
      { name: undefined, volume: -1 },
      422,
      "Наименование: обязательное поле; Объём: должен быть больше 0",
    ],
    [
      "tons that do not match the volume",
      { volume_tons: 15 },
      422,
      "Объём в тоннах: не соответствует объёму и единице (ожидается 1.5)",
    ],
    [
      "an unknown organization",
      { organization_id: 99 },
      422,
      "Укажите организацию или привяжите партию к организации",
    ],
  ])("refuses a batch with %s and keeps the list", async (_, change, status, message) => {
    await signInAs("operator");
    const failure = await failureOf(createBatch({ ...NEW_BATCH, ...change }));
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({ status, message });
    clearRequestCache();
    expect(await fetchBatches()).toHaveLength(4);
  });

  it.each([
    ["no one is signed in", undefined, 401, "Требуется вход в систему"],
    ["the role lacks the right", "chief", 403, "Недостаточно прав"],
    ["the role is unknown to the server", "manager", 403, "Недостаточно прав"],
  ] as const)("refuses a registration when %s", async (_, role, status, message) => {
    if (role) await signInAs(role);
    expect(await failureOf(createBatch(NEW_BATCH))).toMatchObject({ status, message });
  });

  it("moves a batch out of the classification queue and records the decision", async () => {
    await signInAs("ecologist");
    await classifyBatch(1, { hazard_class: 3, classification_note: "По паспорту отхода" });

    expect(await fetchBatches({ status: "accepted" })).toEqual([]);
    expect((await fetchBatches())[3]).toMatchObject({
      id: 1,
      status: "classified",
      hazard_class: 3,
    });
    expect((await fetchClassificationHistory(1))[0]).toMatchObject({
      operation_type: "classify",
      notes: "По паспорту отхода",
      user_name: testUser("ecologist").full_name,
      old_hazard_class: 4,
      new_hazard_class: 3,
    });
    expect(await failureOf(rejectBatch(1, { reason: "Поздно" }))).toMatchObject({
      status: 409,
      message: "Партия ПАР-001 не ожидает классификации (статус: classified)",
    });
    expect(await failureOf(rejectBatch(2, { reason: "  " }))).toMatchObject({
      status: 422,
      message: "Причина отклонения — минимум 3 символа",
    });
  });

  it("takes an operation off the batch's balance and never more than is left", async () => {
    await signInAs("chief");
    const operation = { batch_id: 3, operation_type: "disposal", organization_id: 2 };
    await createOperation({ ...operation, quantity_tons: 1 });

    expect(await fetchBatchBalance(3)).toMatchObject({
      processed_tons: 2,
      disposed_tons: 1,
      remaining_tons: 2,
    });
    expect((await fetchOperations(3)).map((entry) => entry.quantity_tons)).toEqual([1, 2]);
    expect(await failureOf(createOperation({ ...operation, quantity_tons: 2.5 }))).toMatchObject({
      status: 422,
      message: "Количество превышает остаток партии: осталось 2 т",
    });
    expect(
      await failureOf(createOperation({ ...operation, batch_id: 4, quantity_tons: 0.01 })),
    ).toMatchObject({
      status: 409,
      message: "Партия ПАР-004 отклонена: операции с ней невозможны",
    });

    await createOperation({ ...operation, quantity_tons: 2 });
    expect((await fetchBatches()).find((batch) => batch.id === 3)?.status).toBe("completed");
  });

  it("counts the overview from the store", async () => {
    await signInAs("chief");
    expect(await fetchDashboard()).toMatchObject({
      pending_classification_count: 1,
      overdue_storage_count: 1,
      operations_count: 1,
    });
  });

  it("lists an uploaded document under its batch and saves downloads in the transfer folder", async () => {
    await signInAs("operator");
    await uploadBatchDocument(1, "/home/user/Акт.docx", "confirming");

    const [batch] = (await fetchBatches()).filter((entry) => entry.id === 1);
    expect(batch.documents?.map((document) => document.file_name)).toEqual([
      "Акт приёма ПАР-001.docx",
      "Акт.docx",
    ]);
    expect(await downloadBatchDocument(1, 2, "акт: копия.docx")).toBe(
      `${TRANSFER_FOLDER}/downloads/акт_ копия.docx`,
    );
    expect(await downloadBatchDocument(1, 1, "  ")).toBe(
      `${TRANSFER_FOLDER}/downloads/document_1.bin`,
    );
    const failure = await failureOf(downloadBatchDocument(2, 1));
    expect(failure).toBeInstanceOf(CommandError);
    expect(failure).toMatchObject({
      message: 'Ошибка загрузки (404): {"detail":"Документ не найден"}',
    });
  });

  it("files a report and lists it first", async () => {
    await signInAs("ecologist");
    const answer = await uploadReport({
      fileName: "Отчёт.xlsx",
      bytes: [1, 2, 3],
      reportType: "waste_movement",
      title: "",
    });

    expect(answer).toMatchObject({ id: 2, title: "Отчёт.xlsx", size: 3, date_from: null });
    expect((await fetchStoredReports()).map((report) => report.id)).toEqual([2, 1]);
    expect(await downloadReport(2)).toBe(`${TRANSFER_FOLDER}/reports/report_2.bin`);
  });

  it("serves the reference lists: departments by name, waste types page by page", async () => {
    await signInAs("admin");
    expect((await fetchDepartments()).map((department) => department.name)).toEqual([
      "Гальванический участок",
      "Котельная",
      "Механический цех",
    ]);
    server.store.wasteTypes = Array.from({ length: 501 }, (_, index) => ({
      ...server.store.wasteTypes[0],
      id: index + 1,
    }));
    expect(await fetchAllWasteTypes()).toHaveLength(501);
    expect(server.requestsTo("core/waste-types?page=2&page_size=500")).toHaveLength(1);
  });

  it("fails every call as the host does while down, and unknown commands as the host does", async () => {
    server.up = false;
    const failure = await failureOf(fetchDepartments());
    expect(failure).toBeInstanceOf(CommandError);
    expect(failure).toMatchObject({ message: "Сеть недоступна: Couldn't connect to server" });
    expect(await failureOf(invokeCommand("no_such_command"))).toMatchObject({
      message: "Command no_such_command not found",
    });
  });
});
