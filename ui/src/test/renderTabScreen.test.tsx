import { screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { useDataLoader } from "../foundation/data/useDataLoader";
import { createBatch, fetchBatches } from "../foundation/server/serverFacade";
import { useAuth } from "../foundation/session/useAuth";
import type { TabScreenProps } from "../foundation/shell/tabScreen";
import { FakeAccountingServer, testUser } from "./fakeAccountingServer";
import { renderTabScreen } from "./renderTabScreen";

/** A screen that lists the batch codes while active and offers the shell's two actions. */
function BatchCodes({ label, refreshCounter, isActive, openTab, refreshAll }: TabScreenProps) {
  const { user } = useAuth();
  const { data } = useDataLoader(fetchBatches, [refreshCounter], isActive);
  return (
    <section aria-label={label}>
      <p>{user?.fullName}</p>
      <ul>
        {data?.map((batch) => (
          <li key={batch.id}>{batch.code}</li>
        ))}
      </ul>
      <button type="button" onClick={() => openTab("fkko")}>
        В справочник
      </button>
      <button type="button" onClick={refreshAll}>
        Обновить
      </button>
    </section>
  );
}

describe("renderTabScreen", () => {
  it("signs the role in and shows the screen under its tab's label with the seeded data", async () => {
    await renderTabScreen(BatchCodes, { role: "chief", tabKey: "operations" });

    const region = screen.getByRole("region", { name: "Операции" });
    expect(region).toHaveTextContent(testUser("chief").full_name);
    expect(await screen.findByText("ПАР-004")).toBeInTheDocument();
    expect(screen.getAllByRole("listitem")).toHaveLength(4);
  });

  it("shows a batch created meanwhile after a refresh, and only while the tab is active", async () => {
    const server = new FakeAccountingServer();
    const tab = await renderTabScreen(BatchCodes, { role: "operator", server });
    await screen.findByText("ПАР-001");
    await createBatch({
      code: "ПАР-200",
      name: "Ветошь",
      fkko_code: "9 19 204 02 60 4",
      hazard_class: 4,
      volume: 3,
      volume_unit: "t",
      storage_deadline_hours: 24,
    });

    tab.setActive(false);
    tab.refresh();
    const reads = server.requestsTo("accounting/batches").length;
    expect(tab.props()).toMatchObject({ refreshCounter: 1, isActive: false });
    expect(screen.queryByText("ПАР-200")).toBeNull();

    tab.setActive(true);
    expect(await screen.findByText("ПАР-200")).toBeInTheDocument();
    expect(server.requestsTo("accounting/batches")).toHaveLength(reads + 1);
  });

  it("hands the screen spies for openTab and a working refreshAll", async () => {
    const tab = await renderTabScreen(BatchCodes, { role: "admin" });
    await screen.findByText("ПАР-001");

    await tab.user.click(screen.getByRole("button", { name: "В справочник" }));
    expect(tab.openTab).toHaveBeenCalledWith("fkko");
    await tab.user.click(screen.getByRole("button", { name: "Обновить" }));
    expect(tab.refreshAll).toHaveBeenCalledTimes(1);
    expect(tab.props().refreshCounter).toBe(1);
  });

  it("reports a sign-in the fake server refuses", async () => {
    const server = new FakeAccountingServer();
    server.up = false;
    await expect(renderTabScreen(BatchCodes, { role: "chief", server })).rejects.toThrow(
      "Signing in as chief failed",
    );
  });
});
